#include "platform/interface/PopUpMenu.h"

#include "platform/app/Application.h"
#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/MenuSession.h"
#include "platform/kernel/OS.h"

#include <memory>

namespace {

constexpr uint32 kOpenMessage = four_char_code("_zMO");

// What Go waits for: the semaphore is deleted when the menu has closed,
// and chosen then holds the item.
struct GoResult {
    sem_id done = -1;
    BMenuItem* chosen = nullptr;
};

// The looper a popup menu opened with Go lives on: the menu's input comes
// here, whichever thread called Go, so that a window may call it from its
// own thread and wait. It quits when the menu closes.
class MenuHost : public BLooper {
public:
    MenuHost(BMenu* menu, BPoint where, bool deliver, bool pressed, BLooper* defaultTarget,
        std::shared_ptr<GoResult> result)
        : BLooper("menu")
        , mMenu(menu)
        , mWhere(where)
        , mPressed(pressed)
        , mSession(this, nullptr, defaultTarget, deliver)
        , mResult(std::move(result))
    {
    }

    void DispatchMessage(BMessage* message, BHandler* target) override
    {
        if (message->what == kOpenMessage)
            mSession.OpenAt(mMenu, mWhere, mPressed);
        else if (!mSession.Handle(message))
            BLooper::DispatchMessage(message, target);
        if (mSession.IsDone()) {
            if (mResult != nullptr) {
                mResult->chosen = mSession.Chosen();
                delete_sem(mResult->done);
                mResult.reset();
            }
            Quit();
        }
    }

private:
    BMenu* mMenu;
    BPoint mWhere;
    bool mPressed;
    zevrin::MenuSession mSession;
    std::shared_ptr<GoResult> mResult;
};

}

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout)
{
    SetRadioMode(radioMode);
    SetLabelFromMarked(labelFromMarked);
}

BPopUpMenu::~BPopUpMenu() = default;

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool, bool async)
{
    if (zevrin::MenuSession::Of(this) != nullptr)
        return nullptr;
    BLooper* caller = BLooper::LooperForThread(find_thread(nullptr));
    BLooper* defaultTarget = dynamic_cast<BWindow*>(caller);
    if (defaultTarget == nullptr)
        defaultTarget = be_app;
    uint32 buttons = 0;
    BPoint pointer;
    GetMouse(&pointer, &buttons, false);
    auto result = std::make_shared<GoResult>();
    if (!async) {
        result->done = create_sem(0, "PopUpMenuGo");
        if (result->done < 0)
            return nullptr;
    }
    auto* host = new MenuHost(this, where, deliversMessage || async, buttons != 0, defaultTarget,
        async ? nullptr : result);
    host->Run();
    host->PostMessage(kOpenMessage);
    if (async)
        return nullptr;
    // A window that waits keeps itself drawn.
    auto* window = dynamic_cast<BWindow*>(caller);
    if (window != nullptr) {
        while (acquire_sem_etc(result->done, 1, B_TIMEOUT, 50000) != B_BAD_SEM_ID)
            window->UpdateIfNeeded();
    } else {
        while (acquire_sem(result->done) != B_BAD_SEM_ID) {
        }
    }
    return result->chosen;
}
