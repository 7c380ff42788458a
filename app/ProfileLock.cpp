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

// What a failed open of the file means for the user.
ProfileLock::Reason OpenFailure (int error, const juce::File& file)
{
    if (file.isDirectory())
        return ProfileLock::Reason::folderInPlace;
    switch (error)
    {
        case ELOOP: return ProfileLock::Reason::linkInPlace;
        case EISDIR: return ProfileLock::Reason::folderInPlace;
        case EACCES:
        case EPERM: return file.exists() ? ProfileLock::Reason::fileNotAccessible : ProfileLock::Reason::folderNotWritable;
        case EROFS: return ProfileLock::Reason::folderNotWritable;
        default: return ProfileLock::Reason::notOpened;
    }
}
}

void ProfileLock::Fail (Reason why, int error)
{
    reason = why;
    systemError = error != 0 ? SystemError (error) : juce::String();
    if (descriptor >= 0)
        ::close (descriptor);
    descriptor = -1;
}

ProfileLock::ProfileLock (const juce::File& lockFile)
    : file (lockFile)
{
    const auto folder = file.getParentDirectory();
    if (const auto made = folder.createDirectory(); made.failed())
    {
        reason = Reason::folderNotMade;
        systemError = made.getErrorMessage();
        return;
    }

    // A link in the file's place could lead anywhere: it is not followed.
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
    {
        const int error = errno;
        Fail (OpenFailure (error, file), error);
        return;
    }

    // A file that is no plain file of this user's was not made by this
    // program: whoever made it could also take it away.
    struct stat status {};
    if (::fstat (descriptor, &status) != 0)
        Fail (Reason::notOpened, errno);
    else if (! S_ISREG (status.st_mode))
        Fail (Reason::notPlainFile);
    else if (status.st_uid != ::geteuid())
        Fail (Reason::anotherUsersFile);
    if (reason != Reason::none)
        return;

    // A lock of the open file itself: a second open of it, in this process
    // or any other, finds it taken.
    while (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EWOULDBLOCK)
        {
            ::close (descriptor);
            descriptor = -1;
            state = State::heldByAnother;
        }
        else
        {
            Fail (Reason::notLocked, error);
        }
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
