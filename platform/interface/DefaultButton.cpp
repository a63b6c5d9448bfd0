// Each window's default button. Kept beside the window rather than in it:
// only windows with buttons have one, and the button clears its entry when
// it leaves the window, so an entry never outlives either of them.

#include "platform/interface/Button.h"
#include "platform/interface/Window.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex sDefaultButtonsLock;
std::unordered_map<const BWindow*, BButton*>& DefaultButtons()
{
    static std::unordered_map<const BWindow*, BButton*> sDefaultButtons;
    return sDefaultButtons;
}

} // namespace

void BWindow::SetDefaultButton(BButton* button)
{
    std::lock_guard<std::mutex> guard(sDefaultButtonsLock);
    if (button == nullptr)
        DefaultButtons().erase(this);
    else
        DefaultButtons()[this] = button;
}

BButton* BWindow::DefaultButton() const
{
    std::lock_guard<std::mutex> guard(sDefaultButtonsLock);
    auto found = DefaultButtons().find(this);
    return found != DefaultButtons().end() ? found->second : nullptr;
}
