#include "ProfileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String SystemError (int error)
{
    return juce::String (std::strerror (error));
}
}

ProfileLock::ProfileLock (const juce::File& lockFile)
    : file (lockFile)
{
    const auto folder = file.getParentDirectory();
    if (const auto made = folder.createDirectory(); made.failed())
    {
        problem = "its folder cannot be made: " + made.getErrorMessage();
        return;
    }

    // A link in the file's place could lead anywhere: it is not followed.
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
    {
        const int error = errno;
        problem = error == ELOOP ? juce::String ("a link stands in its place") : SystemError (error);
        return;
    }

    // A file that is no plain file of this user's was not made by this
    // program: whoever made it could also take it away.
    struct stat status {};
    if (::fstat (descriptor, &status) != 0)
        problem = SystemError (errno);
    else if (! S_ISREG (status.st_mode))
        problem = "it is no plain file";
    else if (status.st_uid != ::geteuid())
        problem = "it belongs to another user";
    if (problem.isNotEmpty())
    {
        ::close (descriptor);
        descriptor = -1;
        return;
    }

    // A lock of the open file itself: a second open of it, in this process
    // or any other, finds it taken.
    while (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        if (error == EINTR)
            continue;
        ::close (descriptor);
        descriptor = -1;
        if (error == EWOULDBLOCK)
            state = State::heldByAnother;
        else
            problem = SystemError (error);
        return;
    }
    state = State::taken;
}

ProfileLock::~ProfileLock()
{
    // The file stays: a program starting meanwhile may have it open already,
    // and a new file in its place would give two programs a lock each.
    if (descriptor >= 0)
        ::close (descriptor);
}
