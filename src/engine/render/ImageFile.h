#pragma once
// Pictures from outside the game (downloaded icons, files in the data folder) are read only
// as PNG or JPEG, and their size is read from the header before anything is decoded: a file
// of a few bytes can declare 100000 x 100000 pixels, and the decoder would ask for all of
// that memory before finding out the data is not there.
#include <SDL.h>

#include <cstddef>
#include <string>

namespace engine {

enum class ImageKind { Unknown, Png, Jpeg };

/// What an image's header declares, read without decoding.
struct ImageHeader {
    ImageKind kind = ImageKind::Unknown;  ///< Unknown: not a PNG or JPEG whose size we found
    long long width = 0;
    long long height = 0;
};

/// The kind and size `bytes` declare: the PNG's IHDR chunk, or the JPEG's first frame header
/// (SOF). Any other format, or a header cut short, is Unknown.
ImageHeader readImageHeader(const std::string& bytes);

/// Decode `bytes` when they declare a PNG or JPEG of at most `maxSide` pixels a side, with
/// the decoder of that kind only; null otherwise, with `why` set. The caller frees the surface.
SDL_Surface* decodeImage(const std::string& bytes, int maxSide, std::string& why);

/// decodeImage of a file of at most `maxBytes`.
SDL_Surface* loadImageFile(const std::string& path, int maxSide, size_t maxBytes, std::string& why);

}  // namespace engine
