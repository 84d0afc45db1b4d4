/*
 * Keeps the one table of operations, finds a row by its exact command name, and tests file names
 * for a suffix.
 */
#include "shared/operations.h"

#include <cstring>

#include "shared/steps.h"

using namespace Module1;

std::span<const Operation> operations()
{
    // Static, since the returned span and the pointers from operationNamed refer to these rows
    // after the call.
    static constexpr Operation table[] = {
        {"ungzip2", "ungzip2", {".gz2", ".out", ungzip2Step}},
        {"gzip2", "gzip2", {"", ".gz2", gzip2Step}},
        {"gzip3", "gzip3", {"", ".gz3", gzip3Step}},
        {"ungzip3", "ungzip3", {".gz3", ".out", ungzip3Step}},
        {"факториал", "factorial", {"", "", nullptr}},
        {"Комбинаторика", "gzip4", {"", ".gz4", gzip4Step}},
        {"Восстановить", "ungzip4", {".gz4", ".out", ungzip4Step}},
    };
    return table;
}

bool hasSuffix(const std::string& name, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    // The size test comes first, so that name.size() - n cannot wrap around.
    return n > 0 && name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
}

const Operation* operationNamed(const char* command)
{
    for (const Operation& op : operations())
        if (std::strcmp(op.command, command) == 0) return &op;
    return nullptr;
}
