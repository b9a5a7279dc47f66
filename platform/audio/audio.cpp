#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

namespace engine {

double Voice::Played(double now) const { return played_ + (now - since_) * static_cast<double>(pitch_); }

bool Voice::Playing(double now) const {
    if (stolen_ || !(length_ > 0)) return false;
    return loop_ || Played(now) < length_;
}

double Voice::Position(double now) const {
    const double played = std::max(0.0, Played(now));
    return loop_ ? std::fmod(played, length_) : std::min(played, length_);
}

void Voice::Rebase(double now) {
    double played = Played(now);
    // A loop switched off finishes the pass it is in, so only that pass counts from here.
    if (loop_) played = std::fmod(played, length_);
    played_ = played;
    since_ = now;
}

void Voice::SetPitch(float pitch, double now) {
    Rebase(now);
    pitch_ = std::max(0.0f, pitch);
}

void Voice::SetLoop(bool loop, double now) {
    Rebase(now);
    loop_ = loop;
}

Audio& Audio::Get() {
    static Audio audio;
    return audio;
}

std::shared_ptr<Voice> Audio::Start(const AudioClip& clip, bool loop, float pitch, float volume, double now) {
    if (!(clip.length > 0)) return nullptr;
    std::erase_if(voices_, [now](const std::weak_ptr<Voice>& w) {
        const auto v = w.lock();
        return !v || !v->Playing(now);
    });
    if (static_cast<int>(voices_.size()) >= MAX_VOICES) {
        // The list is in start order: the front is the oldest.
        if (auto oldest = voices_.front().lock()) oldest->stolen_ = true;
        voices_.erase(voices_.begin());
    }
    auto v = std::make_shared<Voice>();
    v->pcm_ = clip.pcm;
    v->length_ = clip.length;
    v->loop_ = loop;
    v->pitch_ = std::max(0.0f, pitch);
    v->volume_ = volume;
    // A sound started after its moment was mixed (between frames) starts with the next sound
    // mixed, whole, and keeps time from there.
    v->since_ = std::max(now, static_cast<double>(mixed_) / RATE);
    v->serial_ = ++serial_;
    voices_.push_back(v);
    return v;
}

int Audio::ActiveVoices(double now) const {
    int n = 0;
    for (const auto& w : voices_)
        if (const auto v = w.lock(); v && v->Playing(now)) ++n;
    return n;
}

void Audio::AddSink(AudioSink* sink) {
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void Audio::RemoveSink(AudioSink* sink) { std::erase(sinks_, sink); }

void Audio::Reset(double now) {
    voices_.clear();
    mixed_ = std::llround(now * RATE);
    sounding_ = 0;
}

void Audio::RenderVoice(const Voice& v, int64_t from, float* out, size_t count) const {
    const Pcm& pcm = *v.pcm_;
    const size_t frames = pcm.samples.size();
    const double clipRate = pcm.sampleRate;
    const float gain = v.volume_ * MASTER_GAIN / 32768.0f;
    // A voice never starts before the block it was started in; the samples before its
    // start sample are not its own.
    const double startSample = v.since_ * RATE;
    size_t i = 0;
    if (static_cast<double>(from) < startSample)
        i = static_cast<size_t>(
            std::min(static_cast<double>(count), std::ceil(startSample - static_cast<double>(from))));
    const double loopFrames = v.length_ * clipRate;
    // The place in the clip comes from game time at the block's first sample and steps from
    // there, so no error builds up from block to block.
    const double step = static_cast<double>(v.pitch_) * clipRate / RATE;
    const double t0 = static_cast<double>(from + static_cast<int64_t>(i)) / RATE;
    double at = (v.played_ + (t0 - v.since_) * static_cast<double>(v.pitch_)) * clipRate;
    if (v.loop_) at = std::fmod(at, loopFrames);
    for (; i < count; ++i, at += step) {
        if (v.loop_) {
            if (at >= loopFrames) at = std::fmod(at, loopFrames);
        } else if (at >= static_cast<double>(frames)) {
            break;
        }
        const size_t i0 = std::min(static_cast<size_t>(at), frames - 1);
        const double frac = at - static_cast<double>(i0);
        const size_t i1 = i0 + 1 < frames ? i0 + 1 : (v.loop_ ? 0 : i0);
        const double s = pcm.samples[i0] * (1 - frac) + pcm.samples[i1] * frac;
        out[i] += static_cast<float>(s) * gain;
    }
}

void Audio::MixUntil(double until) {
    const int64_t target = std::llround(until * RATE);
    if (target <= mixed_) return;
    const size_t count = static_cast<size_t>(target - mixed_);
    const double blockEnd = static_cast<double>(target) / RATE;
    if (!sinks_.empty()) {
        accumulator_.assign(count, 0.0f);
        if (!muted_)
            for (const auto& w : voices_)
                if (const auto v = w.lock(); v && !v->stolen_ && v->pcm_ && !v->pcm_->samples.empty())
                    RenderVoice(*v, mixed_, accumulator_.data(), count);
        block_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            block_[i] = static_cast<int16_t>(
                std::lround(std::clamp(accumulator_[i] * 32767.0f, -32768.0f, 32767.0f)));
            if (block_[i] != 0) ++sounding_;
        }
        for (AudioSink* sink : sinks_) sink->Write(block_.data(), count);
    }
    mixed_ = target;
    std::erase_if(voices_, [blockEnd](const std::weak_ptr<Voice>& w) {
        const auto v = w.lock();
        return !v || !v->Playing(blockEnd);
    });
}

} // namespace engine
