// Reading a picture file as a whole process, for the JPEG benchmark's paired runs beside djpeg:
// reads the file named into the working space and drops it. With --module first, the picture
// module reads it (the path every picture took before JPEG files were read without it).
// Exit status 0 when the picture was read.
#include <cstring>
#include <exception>
#include <string>

#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/PictureLibrary.hpp"

int main(int argc, char** argv) {
    bool module = argc == 3 && std::strcmp(argv[1], "--module") == 0;
    if (argc != 2 && !module) return 2;
    const std::string path = argv[argc - 1];
    try {
        kavri::imaging::DecodedImage d;
        if (module) {
            const kavri::imaging::detail::PictureLibrary* library = kavri::imaging::detail::pictureLibrary();
            if (!library) return 1;
            d = library->readImage(path, {});
        } else {
            d = kavri::imaging::readImage(path);
        }
        return d.image.extent().isEmpty() ? 1 : 0;
    } catch (const std::exception&) {
        return 1;
    }
}
