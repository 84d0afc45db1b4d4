#include "app/file_box.h"

#include <array>
#include <cstring>
#include <fstream>

namespace {

struct Shape {
    bool ternary = true;
    bool permutation = false;
    std::uint64_t size = 0;
};

// One pass in pieces; a file that has shown a byte above 2 is read only as far as the
// other tests need.
Shape shapeOf(const std::string& path)
{
    Shape shape;
    std::ifstream in(path, std::ios::binary);
    std::array<bool, 256> seen{};
    std::array<char, 1 << 16> chunk{};
    while (in) {
        in.read(chunk.data(), chunk.size());
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i) {
            const auto b = static_cast<unsigned char>(chunk[i]);
            shape.ternary = shape.ternary && b <= 2;
            if (shape.size + i < 256) seen[b] = true;
        }
        shape.size += got;
        if (!shape.ternary && shape.size > 512) break;
    }
    shape.permutation = shape.size == 256;
    for (bool s : seen) shape.permutation = shape.permutation && s;
    return shape;
}

}  // namespace

FileBox fileBox(const std::string& path)
{
    // A packed file: the box of the operation that restores it.
    for (const Operation& op : operations())
        if (hasSuffix(path, op.file.inSuffix))
            return {op.box, path.substr(0, path.size() - std::strlen(op.file.inSuffix))};
    const Shape shape = shapeOf(path);
    if (shape.ternary) return {Box::Text1, path};
    if (shape.size == 511 || shape.size == 512) return {Box::Text2, path};
    if (shape.permutation) return {Box::Text5, path};
    return {Box::Text1, path};
}
