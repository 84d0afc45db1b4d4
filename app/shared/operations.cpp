#include "shared/operations.h"

#include <cstring>

#include "shared/steps.h"

using namespace Module1;

std::span<const Operation> operations()
{
    static constexpr Operation table[] = {
        {"Command1", "ungzip2", Box::Text1, "ungzip2", {".gz2", ".out", ungzip2Step}},
        {"Command2", "gzip2", Box::Text1, "gzip2", {"", ".gz2", gzip2Step}},
        {"Command3", "gzip3", Box::Text2, "gzip3", {"", ".gz3", gzip3Step}},
        {"Command4", "ungzip3", Box::Text2, "ungzip3", {".gz3", ".out", ungzip3Step}},
        {"Command5", "факториал", Box::Text4, "factorial", {"", "", nullptr}},
        {"Command6", "Комбинаторика", Box::Text5, "gzip4", {"", ".gz4", gzip4Step}},
        {"Command7", "Восстановить", Box::Text5, "ungzip4", {".gz4", ".out", ungzip4Step}},
    };
    return table;
}

bool hasSuffix(const std::string& name, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    return n > 0 && name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
}

const Operation* operationNamed(const char* command)
{
    for (const Operation& op : operations())
        if (std::strcmp(op.command, command) == 0) return &op;
    return nullptr;
}
