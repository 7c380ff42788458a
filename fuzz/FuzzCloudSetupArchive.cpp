// What the cloud hands back for the account's setups: the setup list, the
// login reply, the location reply and, above all, setup archives. An archive
// either unpacks into "<N>.kjv", "_<N>/..." and "tqx4.log" beside the other
// setups, or it changes nothing at all; nothing is ever written elsewhere
// and no unpacking folder is left behind. Listed names become setup names
// only when they can be file names.
//
// Input: a selector byte (0: setup list, 1: login reply, 2: location reply,
// anything else: a setup archive of "Studio"), then the bytes.
#include "controller/cloud/CloudAccount.h"
#include "controller/cloud/CloudSetupArchive.h"
#include "controller/cloud/CloudSetupList.h"

#include <cstdio>
#include <cstdlib>
#include <map>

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

void SetupList (const juce::String& reply)
{
    const auto rows = CloudSetupList::RowsOfReply (reply);
    Check (rows.size() <= CloudSetupList::kMaxRows, "more rows than the page has");
    for (auto& row : rows)
    {
        Check (row.contains (".kjv") && ! row.containsChar ('*'), "a row the list does not name");
        const auto name = CloudSetupList::NameOfRow (row);
        Check (! name.containsIgnoreCase (".kjv"), "a name that still holds the extension");
        if (CloudSetupList::IsUsableSetupName (name))
            Check (! name.containsAnyOf ("/\\:") && name != "." && name != "..", "a usable name that climbs out");
    }
}

void LoginReply (const juce::MemoryBlock& body)
{
    for (int status : { 200, 401, 500, 302 })
    {
        CloudReply reply;
        reply.received = true;
        reply.status = status;
        if (body.getSize() > 0)
            reply.body = body;
        juce::String loginId;
        const auto result = CloudAccount::LoginResultOfReply (reply, loginId);
        Check (result.isNotEmpty(), "a login without a result");
        Check (loginId.isNotEmpty() == (result == CloudAccount::kLoginOk), "a login id without a login");
        if (status != 200)
            Check (result != CloudAccount::kLoginOk, "logged in on an error status");
    }
}

void LocationReply (const juce::MemoryBlock& body)
{
    CloudReply reply;
    reply.received = true;
    reply.status = 200;
    if (body.getSize() > 0)
        reply.body = body;
    Check (CloudAccount::LocationOfReply (reply).contains ("/"), "a location without its separator");
}

std::map<juce::String, std::string> Snapshot (const juce::File& folder)
{
    std::map<juce::String, std::string> files;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        std::string content = "<folder>";
        if (f.existsAsFile())
        {
            juce::FileInputStream in (f);
            content.clear();
            char buffer[4096];
            for (int n; (n = in.read (buffer, (int) sizeof (buffer))) > 0;)
                content.append (buffer, (size_t) n);
        }
        files[f.getRelativePathFrom (folder)] = content;
    }
    return files;
}

void Archive (const uint8_t* data, size_t size)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tqx-fuzz-archive-" + juce::String (juce::Time::getHighResolutionTicks()));
    const auto setups = root.getChildFile ("Setup Files");
    setups.getChildFile ("_Studio/Group 1").createDirectory();
    setups.getChildFile ("Studio.kjv").replaceWithText ("the local setup");
    setups.getChildFile ("_Studio/Group 1/result.txt").replaceWithText ("the local result");
    setups.getChildFile ("Other.kjv").replaceWithText ("another setup");
    const auto archive = root.getChildFile ("Studio.zip");
    archive.replaceWithData (data, size);

    const auto before = Snapshot (setups);
    const auto result = CloudSetupArchive::Extract (archive, setups, "Studio", "Studio");
    const auto after = Snapshot (setups);

    if (result.failed())
        Check (after == before, "a refused archive changed the setups");
    else
    {
        Check (setups.getChildFile ("Studio.kjv").getSize() > 0, "unpacked without a setup file");
        Check (after.at ("Other.kjv") == before.at ("Other.kjv"), "another setup changed");
        for (auto& entry : after)
        {
            const auto& name = entry.first;
            Check (name == "Studio.kjv" || name == "Other.kjv" || name == "tqx4.log" || name == "_Studio"
                       || name.startsWith ("_Studio" + juce::File::getSeparatorString()),
                   "a file outside the setup");
        }
    }
    // Nothing beside the setups folder but the archive.
    for (auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        Check (f == setups || f == archive, "something written beside the setups");
    root.deleteRecursively();
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    juce::MemoryBlock body;
    if (size > 1)
        body.append (data + 1, size - 1);
    switch (data[0])
    {
        case 0:
        {
            // The list reaches the page as the reply's text.
            CloudReply reply;
            reply.received = true;
            reply.status = CloudReply::kStatusOk;
            if (body.getSize() > 0)
                reply.body = body;
            SetupList (reply.Text());
            break;
        }
        case 1: LoginReply (body); break;
        case 2: LocationReply (body); break;
        default: Archive (data + 1, size - 1); break;
    }
    return 0;
}
