// Arbitrary recent-files lists: reading keeps at most ten entries, each the
// path of an existing file on one line, and what is written reads back as
// the same list.
//
// Input: the list file's bytes. A few setup files exist in a fixed folder
// ("/tmp/tqx-fuzz-recent-files/<n>.kjv", n = 0 to 3) so that entries can
// survive the reading.
#include "controller/setupfiles/RecentFiles.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
    void Check (bool ok, const char* what)
    {
        if (! ok)
        {
            std::fprintf (stderr, "%s\n", what);
            std::abort();
        }
    }

    const juce::File& Folder()
    {
        static const juce::File folder = []
        {
            const juce::File f ("/tmp/tqx-fuzz-recent-files");
            f.createDirectory();
            for (int i = 0; i < 4; ++i)
                f.getChildFile (juce::String (i) + ".kjv").replaceWithText ("TQXv4");
            return f;
        }();
        return folder;
    }

    // One list file per process: parallel fuzzing jobs share the folder.
    juce::File ListFile()
    {
        static const juce::File file = Folder().getChildFile ("list-" + juce::String ((int) getpid()))
                                               .getChildFile (RecentFiles::kFileName);
        return file;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto list = ListFile();
    list.getParentDirectory().createDirectory();
    Check (list.replaceWithData (data, size), "the list file could not be written");

    RecentFiles recent;
    recent.Add ("/kept/when/the/read/fails.kjv");
    if (! recent.Read (list))
    {
        Check (recent.GetCount() == 1, "a failed read changed the list");
        return 0;
    }

    Check (recent.GetCount() <= RecentFiles::kMaxEntries, "more than ten entries");
    for (int i = 0; i < recent.GetCount(); ++i)
    {
        juce::String path;
        Check (recent.Get (i, path), "an entry cannot be fetched");
        Check (path.isNotEmpty() && ! path.containsAnyOf ("\r\n"), "an entry is empty or spans lines");
        Check (juce::File (path).existsAsFile(), "an entry names no file");
    }

    const auto before = recent.GetAll();
    Check (recent.Write (list).wasOk(), "the list could not be written back");
    RecentFiles again;
    Check (again.Read (list), "the written list cannot be read");
    Check (again.GetAll() == before, "the list changed on its way through the file");

    // Adding moves an entry to the front without growing the list past ten.
    if (recent.GetCount() > 0)
    {
        juce::String last;
        recent.Get (recent.GetCount() - 1, last);
        recent.Add (last);
        juce::String first;
        Check (recent.Get (0, first) && first == last, "an added entry is not the most recent");
        // A file may list a path twice; adding it keeps one.
        Check (recent.GetCount() <= before.size() && recent.GetAll().indexOf (last, false, 1) < 0,
               "adding a listed entry grew the list or kept a second copy");
    }
    return 0;
}
