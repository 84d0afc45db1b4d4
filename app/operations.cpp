/*
 * A constant table in pairs: two buttons share a text box, and the second suffix of one is the
 * first suffix of the other.
 */
#include "app/operations.h"

#include "formats/block.h"
#include "formats/rank.h"
#include "formats/ternary.h"

std::span<const ButtonOperation> fileOperations()
{
    // Static, because the returned span only points at the table.
    static constexpr ButtonOperation table[] = {
        {"Command2", "Text1", {"", ".gz2", Module1::gzip2Step}},
        {"Command1", "Text1", {".gz2", ".out", Module1::ungzip2Step}},
        {"Command3", "Text2", {"", ".gz3", Module1::gzip3Step}},
        {"Command4", "Text2", {".gz3", ".out", Module1::ungzip3Step}},
        {"Command6", "Text5", {"", ".gz4", Module1::gzip4Step}},
        {"Command7", "Text5", {".gz4", ".out", Module1::ungzip4Step}},
    };
    return table;
}
