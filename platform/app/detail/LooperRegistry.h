// The process-wide table of live loopers: which loopers exist, by address
// and by token, and which thread runs which loop. Messengers and the looper
// lock go through it so that a looper deleted meanwhile is seen as gone
// instead of being touched. Internal to the app kit; any thread.

#pragma once

#include "platform/kernel/OS.h"

#include <memory>

class BHandler;
class BLooper;
class BMessage;

namespace detail {

class RecursiveLock;

// Returns the looper's token, unique for the life of the process.
int32 RegisterLooper(BLooper* looper, std::shared_ptr<RecursiveLock> lock);
// Forgets the looper and its thread; later look-ups fail.
void UnregisterLooper(const BLooper* looper);

void SetLooperThread(const BLooper* looper, thread_id thread);
void ClearLooperThread(thread_id thread);
BLooper* LooperOfThread(thread_id thread);

// The lock of a live looper, or null.
std::shared_ptr<RecursiveLock> LockOfLooper(const BLooper* looper);
// The lock of the live looper of token, or null.
std::shared_ptr<RecursiveLock> LockOfToken(int32 token);
// The token of a live looper, or -1.
int32 TokenOfLooper(const BLooper* looper);
// The looper of a live token, or null; the pointer is only as safe as the
// caller's knowledge that the looper lives on.
BLooper* LooperOfToken(int32 token);

// Posts a copy of message to the looper of token, for target (null: the
// looper itself), while the table guarantees the looper exists.
// B_BAD_PORT_ID when it does not.
status_t PostToToken(int32 token, BHandler* target, const BMessage* message);

}
