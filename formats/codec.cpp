/*
 * Picks the codec class for a format and hands it the output; a value outside the enumeration
 * matches no case and yields a null pointer, so a caller that casts must check.
 */
#include "formats/codec.h"

#include "formats/block.h"
#include "formats/rank.h"
#include "formats/ternary.h"

namespace Module1 {

std::unique_ptr<Codec> newPacker(Format format, Output& out)
{
    switch (format) {
    case Format::gz2: return newGzip2Packer(out);
    case Format::gz3: return newGzip3Packer(out);
    case Format::gz4: return newGzip4Packer(out);
    }
    return nullptr;
}

std::unique_ptr<Codec> newRestorer(Format format, Output& out)
{
    switch (format) {
    case Format::gz2: return newGzip2Restorer(out);
    case Format::gz3: return newGzip3Restorer(out);
    case Format::gz4: return newGzip4Restorer(out);
    }
    return nullptr;
}

}  // namespace Module1
