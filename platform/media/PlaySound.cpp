#include "platform/media/PlaySound.h"

#include "platform/kernel/Errors.h"
#include "platform/kernel/detail/SdlSetupLock.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Path.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Channels mixed at first; more are made when every one is busy.
constexpr int kFirstChannelCount = 16;
constexpr int kMaxChannelCount = 256;

struct Request {
    enum class Kind {
        Play,
        Stop,
    };
    Kind kind;
    std::string path;
    bool mix = true;
    sound_handle handle = 0;
    std::promise<sound_handle> started;
};

// The media kit's audio thread and what it plays. Requests come from any
// thread through the queue; SDL and SDL2_mixer are called on the thread
// only. SDL2_mixer reports finished channels from its own audio callback,
// which only queues them and wakes the thread; the callback may run inside
// a mixer call of the thread, so the thread never calls the mixer with
// mMutex held.
class AudioThread {
public:
    static AudioThread& Get()
    {
        static AudioThread sThread;
        return sThread;
    }

    sound_handle Play(const std::string& path, bool mix)
    {
        auto request = std::make_unique<Request>();
        request->kind = Request::Kind::Play;
        request->path = path;
        request->mix = mix;
        std::future<sound_handle> started = request->started.get_future();
        Queue(std::move(request));
        return started.get();
    }

    status_t Stop(sound_handle handle)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mPlaying.count(handle) == 0)
                return B_BAD_VALUE;
        }
        auto request = std::make_unique<Request>();
        request->kind = Request::Kind::Stop;
        request->handle = handle;
        Queue(std::move(request));
        return B_OK;
    }

    status_t Wait(sound_handle handle)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mFinished.wait(lock, [&] { return mPlaying.count(handle) == 0; });
        return B_OK;
    }

private:
    struct Sound {
        sound_handle handle;
        int channel;
        Mix_Chunk* chunk;
    };

    AudioThread()
    {
        mThread = std::thread([this] { Main(); });
    }

    ~AudioThread()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        mWake.notify_all();
        if (mThread.joinable())
            mThread.join();
    }

    void Queue(std::unique_ptr<Request> request)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRequests.push_back(std::move(request));
        }
        mWake.notify_all();
    }

    static void SDLCALL ChannelFinished(int channel)
    {
        AudioThread& self = Get();
        {
            std::lock_guard<std::mutex> lock(self.mMutex);
            self.mFinishedChannels.push_back(channel);
        }
        self.mWake.notify_all();
    }

    bool OpenDevice()
    {
        std::lock_guard<std::mutex> setup(detail::SdlSetupLock());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        mChannelCount = Mix_AllocateChannels(kFirstChannelCount);
        Mix_ChannelFinished(ChannelFinished);
        return true;
    }

    void CloseDevice()
    {
        Mix_ChannelFinished(nullptr);
        Mix_HaltChannel(-1);
        for (const Sound& sound : mSounds)
            Mix_FreeChunk(sound.chunk);
        std::lock_guard<std::mutex> setup(detail::SdlSetupLock());
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Frees the sounds whose channels have finished and tells the waiters.
    void Reap(const std::vector<int>& channels)
    {
        std::vector<sound_handle> done;
        for (int channel : channels) {
            for (size_t i = 0; i < mSounds.size(); i++) {
                // A channel that plays again holds a newer sound.
                if (mSounds[i].channel != channel || Mix_Playing(channel) != 0)
                    continue;
                Mix_FreeChunk(mSounds[i].chunk);
                done.push_back(mSounds[i].handle);
                mSounds.erase(mSounds.begin() + long(i));
                break;
            }
        }
        Forget(done);
    }

    void Forget(const std::vector<sound_handle>& handles)
    {
        if (handles.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            for (sound_handle handle : handles)
                mPlaying.erase(handle);
        }
        mFinished.notify_all();
    }

    sound_handle Start(const Request& request)
    {
        if (!mOpen)
            return B_ERROR;
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(request.path.c_str(), "rb"), 1);
        if (chunk == nullptr)
            return B_BAD_DATA;
        if (!request.mix)
            Mix_HaltChannel(-1);
        int channel = Mix_PlayChannel(-1, chunk, 0);
        while (channel < 0 && mChannelCount < kMaxChannelCount) {
            mChannelCount = Mix_AllocateChannels(mChannelCount * 2);
            channel = Mix_PlayChannel(-1, chunk, 0);
        }
        if (channel < 0) {
            Mix_FreeChunk(chunk);
            return B_ERROR;
        }
        // A sound that played on this channel before has finished.
        std::vector<sound_handle> done;
        for (size_t i = 0; i < mSounds.size(); i++) {
            if (mSounds[i].channel == channel) {
                Mix_FreeChunk(mSounds[i].chunk);
                done.push_back(mSounds[i].handle);
                mSounds.erase(mSounds.begin() + long(i));
                break;
            }
        }
        Forget(done);
        sound_handle handle = ++mLastHandle;
        mSounds.push_back({ handle, channel, chunk });
        std::lock_guard<std::mutex> lock(mMutex);
        mPlaying.insert(handle);
        return handle;
    }

    void Main()
    {
        mOpen = OpenDevice();
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mWake.wait(lock, [&] { return mStopping || !mRequests.empty() || !mFinishedChannels.empty(); });
            std::deque<std::unique_ptr<Request>> requests;
            requests.swap(mRequests);
            std::vector<int> finished;
            finished.swap(mFinishedChannels);
            bool stopping = mStopping;
            lock.unlock();

            // Finished sounds first, so that a channel's old sound is never
            // taken for the new one that starts on it.
            Reap(finished);
            for (auto& request : requests) {
                if (request->kind == Request::Kind::Play) {
                    request->started.set_value(Start(*request));
                } else {
                    for (const Sound& sound : mSounds) {
                        if (sound.handle == request->handle)
                            Mix_HaltChannel(sound.channel);
                    }
                }
            }
            lock.lock();
            if (stopping && mRequests.empty())
                break;
        }
        lock.unlock();
        if (mOpen)
            CloseDevice();
        std::vector<sound_handle> all;
        for (const Sound& sound : mSounds)
            all.push_back(sound.handle);
        mSounds.clear();
        Forget(all);
        // SDL frees the thread storage (its error text) only of threads it
        // made itself.
        SDL_TLSCleanup();
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mFinished;
    // Guarded by mMutex.
    std::deque<std::unique_ptr<Request>> mRequests;
    std::vector<int> mFinishedChannels;
    std::set<sound_handle> mPlaying;
    bool mStopping = false;

    // The thread's own.
    bool mOpen = false;
    int mChannelCount = 0;
    sound_handle mLastHandle = 0;
    std::vector<Sound> mSounds;

    std::thread mThread;
};

} // namespace

sound_handle play_sound(const entry_ref* soundRef, bool willMix, bool, bool background)
{
    if (soundRef == nullptr)
        return B_BAD_VALUE;
    BEntry entry(soundRef, true);
    if (entry.InitCheck() != B_OK || !entry.IsFile())
        return B_ENTRY_NOT_FOUND;
    BPath path;
    if (entry.GetPath(&path) != B_OK)
        return B_ENTRY_NOT_FOUND;
    sound_handle handle = AudioThread::Get().Play(path.Path(), willMix);
    if (handle > 0 && !background)
        AudioThread::Get().Wait(handle);
    return handle;
}

status_t stop_sound(sound_handle handle)
{
    if (handle <= 0)
        return B_BAD_VALUE;
    return AudioThread::Get().Stop(handle);
}

status_t wait_for_sound(sound_handle handle)
{
    if (handle <= 0)
        return B_BAD_VALUE;
    return AudioThread::Get().Wait(handle);
}
