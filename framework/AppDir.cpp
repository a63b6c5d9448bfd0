// The program directory: the folder that holds the running executable,
// where the program finds its texture, strings and sounds, whatever the
// working directory is.

#include "framework/TApplication.h"

#include "platform/app/Roster.h"
#include "platform/storage/Entry.h"
#include "platform/storage/Path.h"

void TApplication::GetAppDir(BPath& dir)
{
    app_info info;
    if (be_app == nullptr || be_app->GetAppInfo(&info) != B_OK)
        return;
    BEntry entry;
    entry.SetTo(&info.ref, false);
    BPath path;
    entry.GetPath(&path);
    path.GetParent(&dir);
}

void TApplication::GetAppDir(MString& dir)
{
    BPath path;
    GetAppDir(path);
    dir = path.Path() != nullptr ? path.Path() : "";
}
