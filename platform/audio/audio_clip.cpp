#include "platform/audio/audio_clip.h"

#include "platform/object/reflect.h"

namespace engine {

SNAPFIT_REGISTER(AudioClip, void) {
    t.Field("length", &AudioClip::length).Check([](const AudioClip& c, LoadContext& ctx) {
        if (c.length >= 0) return true;
        LoadContext::Scope scope(ctx, "length");
        return ctx.Fail("a clip's length must be 0 or more");
    });
}

} // namespace engine
