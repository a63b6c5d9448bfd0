// Each window's default button. Kept beside the window rather than in it:
// only windows with buttons have one, and the button clears its entry when
// it leaves the window, so an entry never outlives either of them.

#include "platform/interface/Button.h"
#include "platform/interface/Window.h"

#include <mutex>
#include <unordered_map>

namespace {

// Never destroyed: a window may still be torn down on its own thread while
// the process exits.
std::mutex& DefaultButtonsLock()
{
    static std::mutex* sLock = new std::mutex;
    return *sLock;
}

std::unordered_map<const BWindow*, BButton*>& DefaultButtons()
{
    static auto* sDefaultButtons = new std::unordered_map<const BWindow*, BButton*>;
    return *sDefaultButtons;
}

} // namespace

void BWindow::SetDefaultButton(BButton* button)
{
    std::lock_guard<std::mutex> guard(DefaultButtonsLock());
    if (button == nullptr)
        DefaultButtons().erase(this);
    else
        DefaultButtons()[this] = button;
}

BButton* BWindow::DefaultButton() const
{
    std::lock_guard<std::mutex> guard(DefaultButtonsLock());
    auto found = DefaultButtons().find(this);
    return found != DefaultButtons().end() ? found->second : nullptr;
}
