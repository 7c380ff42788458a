// The framework's font scan opens a font file once for every face in it, and
// again each time it makes a typeface from one of those faces: a CJK font
// collection with ten faces was opened twenty times before the first window,
// even where no CJK text is ever drawn. This definition takes the place of
// FreeType's own for the program: each font file is opened and mapped once,
// and every face is read from that one mapping, which lives as long as the
// process (faces made from it may too).
//
// What a face reads when it is opened (names, table directories, the
// character maps' headers) is in the face once it is open: the pages it
// touched are given back then, or the scan would keep some 9 MB of font
// files resident for as long as the program runs (each CJK collection
// almost 3 MB). The mapping stays; a face that draws reads its glyphs'
// pages again from the system's cache as it needs them.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

namespace
{
struct MappedFile
{
    const FT_Byte* data = nullptr;
    FT_Long size = 0;
};

MappedFile Map (const char* path)
{
    const int descriptor = ::open (path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    MappedFile file;
    struct stat status {};
    if (::fstat (descriptor, &status) == 0 && status.st_size > 0)
    {
        void* address = ::mmap (nullptr, (size_t) status.st_size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (address != MAP_FAILED)
            file = { static_cast<const FT_Byte*> (address), (FT_Long) status.st_size };
    }
    ::close (descriptor);
    return file;
}

// A file that could not be mapped is remembered as such, and left to
// FreeType's own way of reading it.
MappedFile Mapped (const char* path)
{
    static std::mutex lock;
    static std::map<std::string, MappedFile> files;
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = files.find (path);
    if (found != files.end())
        return found->second;
    return files.emplace (path, Map (path)).first->second;
}
}

extern "C" FT_Error FT_New_Face (FT_Library library, const char* path, FT_Long faceIndex, FT_Face* face)
{
    FT_Open_Args args {};
    const auto file = path != nullptr ? Mapped (path) : MappedFile {};
    if (file.data != nullptr)
    {
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = file.data;
        args.memory_size = file.size;
    }
    else
    {
        args.flags = FT_OPEN_PATHNAME;
        args.pathname = const_cast<char*> (path);
    }
    const auto error = FT_Open_Face (library, &args, faceIndex, face);
    if (file.data != nullptr)
        ::madvise (const_cast<FT_Byte*> (file.data), (size_t) file.size, MADV_DONTNEED);
    return error;
}
