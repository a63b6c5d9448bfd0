/*
 * Lets another thread wait for a window to catch up, copy its pixels and queue input for it.
 * Copying and input hold the window's lock just long enough to read its display id, then reach
 * Display by that id.
 */
#include "platform/display/DisplayTesting.h"

#include "platform/app/Message.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/WindowInternal.h"

namespace zevrin::display {

status_t SyncWindow(BWindow* window, bigtime_t timeout)
{
    if (window == nullptr || window->Thread() < 0)
        return B_BAD_VALUE;
    // The display goes first: the events it handles here post messages to the window, which must
    // be queued ahead of the sync message for the wait to cover them.
    Display::Get().Synchronize();
    sem_id reached = create_sem(0, "SyncWindow");
    if (reached < 0)
        return reached;
    BMessage message(zevrin::kSyncMessage);
    message.AddInt32("sem", reached);
    status_t status = window->PostMessage(&message);
    if (status == B_OK)
        status = acquire_sem_etc(reached, 1, B_RELATIVE_TIMEOUT, timeout);
    delete_sem(reached);
    return status;
}

bool CopyWindowContents(BWindow* window, std::vector<uint32>* pixels, int32* width, int32* height)
{
    if (SyncWindow(window) != B_OK)
        return false;
    window_id id = 0;
    if (window->Lock()) {
        id = BWindow::Internal::DisplayId(window);
        window->Unlock();
    }
    // The id is still 0 when the lock failed; real ids start at 1.
    return id != 0 && Display::Get().CopyContents(id, pixels, width, height);
}

void InjectInput(BWindow* window, const InputEvent& event)
{
    if (window == nullptr || !window->Lock())
        return;
    window_id id = BWindow::Internal::DisplayId(window);
    window->Unlock();
    if (id != 0)
        Display::Get().Inject(id, event);
}

}
