/*
 * Turns encoded picture bytes into an SDL surface, but only after the size they declare has been
 * read and held against a limit. loadImageFile checks the length of the file and reads it whole,
 * then hands the bytes to decodeImage, which gets the kind and dimensions from readImageHeader and
 * picks the matching SDL_image decoder. Failures come back as null with the reason in `why`, and
 * nothing is kept between calls.
 */
#include "engine/render/ImageFile.h"

#include <SDL_image.h>

#include <filesystem>
#include <fstream>

namespace engine {

namespace {

// The cast matters where char is signed: 0xFF would otherwise widen to a huge number and spoil the
// comparisons and shifts. There is no bounds check, so callers test the length first.
unsigned byteAt(const std::string& b, size_t i) {
    return static_cast<unsigned char>(b[i]);
}
unsigned long be32(const std::string& b, size_t i) {
    return static_cast<unsigned long>(byteAt(b, i)) << 24 | byteAt(b, i + 1) << 16 |
           byteAt(b, i + 2) << 8 | byteAt(b, i + 3);
}
unsigned be16(const std::string& b, size_t i) {
    return byteAt(b, i) << 8 | byteAt(b, i + 1);
}

ImageHeader pngHeader(const std::string& b) {
    // The signature, then IHDR must be the first chunk: length 13, width, height.
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes are the signature (8), chunk length (4), chunk type (4), width (4) and height (4),
    // so the reads at 16 and 20 stay inside.
    if (b.size() < 24 || b.compare(0, 8, kSignature, 8) != 0 || be32(b, 8) != 13 ||
        b.compare(12, 4, "IHDR") != 0)
        return {};
    return {ImageKind::Png, static_cast<long long>(be32(b, 16)),
            static_cast<long long>(be32(b, 20))};
}

ImageHeader jpegHeader(const std::string& b) {
    if (b.size() < 4 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8) return {};
    // Walk the segments up to the first frame header; the decoder sizes its buffers by it.
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (byteAt(b, i) != 0xFF) return {};
        const unsigned marker = byteAt(b, i + 1);
        // Moving one byte keeps the last 0xFF as the start of the next pair.
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return {};  // data before any frame header
        const size_t length = be16(b, i + 2);
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 20.
        if (length < 2) return {};
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // After marker, length and a precision byte, the height sits at i + 5 and the width at
            // i + 7, hence nine bytes and the swapped order below.
            if (length < 7 || i + 9 > b.size()) return {};
            return {ImageKind::Jpeg, be16(b, i + 7), be16(b, i + 5)};
        }
        i += 2 + length;
    }
    return {};
}

}  // namespace

ImageHeader readImageHeader(const std::string& bytes) {
    ImageHeader h = pngHeader(bytes);
    return h.kind != ImageKind::Unknown ? h : jpegHeader(bytes);
}

SDL_Surface* decodeImage(const std::string& bytes, int maxSide, std::string& why) {
    const ImageHeader h = readImageHeader(bytes);
    if (h.kind == ImageKind::Unknown) {
        why = "not a PNG or JPEG";
        return nullptr;
    }
    // A JPEG's height of 0 leaves the size to a later marker: not one we take.
    if (h.width <= 0 || h.height <= 0 || h.width > maxSide || h.height > maxSide) {
        why = "declares " + std::to_string(h.width) + "x" + std::to_string(h.height) +
              ", more than " + std::to_string(maxSide) + " a side";
        return nullptr;
    }
    // The stream reads straight from `bytes` without a copy, so it is closed before this function
    // returns.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        why = SDL_GetError();
        return nullptr;
    }
    // The decoder of the kind the header showed, so no other decoder ever sees the bytes.
    SDL_Surface* s = h.kind == ImageKind::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!s) {
        why = std::string("does not decode (") + IMG_GetError() + ")";
        return nullptr;
    }
    // The limit was tested on the declared size, so the surface must match it for that test to
    // hold.
    if (s->w != h.width || s->h != h.height) {
        SDL_FreeSurface(s);
        why = "decodes to another size than it declares";
        return nullptr;
    }
    return s;
}

SDL_Surface* loadImageFile(const std::string& path, int maxSide, size_t maxBytes,
                           std::string& why) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        why = "cannot read it";
        return nullptr;
    }
    if (size > maxBytes) {
        why = "larger than " + std::to_string(maxBytes) + " bytes";
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // A file that cannot be opened, or has shrunk since it was measured, fails here. An empty one
    // passes and is refused by decodeImage as an unknown kind.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        why = "cannot read it";
        return nullptr;
    }
    return decodeImage(bytes, maxSide, why);
}

}  // namespace engine
