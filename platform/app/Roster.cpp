/*
 * Opens a document by handing its path to xdg-open in a child process, once the path is known to
 * lead to something.
 */
#include "platform/app/Roster.h"

#include "platform/kernel/Errors.h"
#include "platform/kernel/detail/Process.h"
#include "platform/storage/Entry.h"

namespace {

const BRoster sRoster;

} // namespace

const BRoster* be_roster = &sRoster;

status_t BRoster::Launch(const entry_ref* ref, const BMessage*, team_id* appTeam) const
{
    if (ref == nullptr || ref->path() == nullptr)
        return B_BAD_VALUE;
    BEntry entry(ref, true);
    if (entry.InitCheck() != B_OK || !entry.Exists())
        return B_ENTRY_NOT_FOUND;
    pid_t pid = -1;
    // The path goes out as given; the entry with its links resolved served only for the check.
    if (detail::SpawnProcess({ "xdg-open", ref->path() }, detail::ChildOutput::Shared, &pid) != B_OK)
        return B_LAUNCH_FAILED;
    detail::ReapInBackground(pid);
    if (appTeam != nullptr)
        *appTeam = team_id(pid);
    return B_OK;
}
