// snapfit_sounds: synthesises the game's sound effects as Ogg Vorbis files, and draws the
// speaker button's two icons.
//
//   snapfit_sounds OUT_DIR              every sound, as OUT_DIR/<name>.ogg
//   snapfit_sounds --wav OUT_DIR        the same sounds as 16-bit WAV (to inspect them)
//   snapfit_sounds --icons OUT_DIR      speaker_on.png and speaker_off.png
//
// Every sound is made from oscillators, seeded noise and simple filters, so each run writes
// the same bytes. Each is scaled to one loudness as a phone's speaker plays it (the RMS of the
// whole sound above 500 Hz, where such a speaker starts to carry), less its own trim, under a
// peak ceiling: none clips, and none is lost on a phone while another stands out.

#include <vorbis/vorbisenc.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int RATE = 24000;
constexpr double PI = 3.14159265358979323846;
/// Loudness every sound is scaled to (RMS above 500 Hz, dBFS -18), and the ceiling no peak
/// passes (dBFS -3).
constexpr double TARGET_RMS = 0.126;
constexpr double PEAK_CEILING = 0.708;
/// The ceiling of the whole band's RMS (dBFS -14), so a sound whose weight is below a phone's
/// band (a horn, a boom) is not made loud on bigger speakers to reach its loudness on a phone.
constexpr double FULL_RMS_CEILING = 0.2;
/// Where a phone's speaker starts to carry sound.
constexpr double PHONE_LOW_HZ = 500;

using Wave = std::vector<double>;

/// A seeded noise source (the same on every machine).
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1) {}
    double operator()() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
    /// Uniform in [lo, hi).
    double Between(double lo, double hi) { return lo + (hi - lo) * 0.5 * ((*this)() + 1); }
};

size_t Samples(double seconds) { return static_cast<size_t>(std::lround(seconds * RATE)); }

/// exp(-t / tau): a struck or plucked decay.
double Decay(double t, double tau) { return std::exp(-t / tau); }

/// A linear attack of `a` seconds, then full.
double Attack(double t, double a) { return a > 0 ? std::min(1.0, t / a) : 1.0; }

/// A rise of `a` seconds that starts and ends without a corner (a half cosine), then full.
double SoftAttack(double t, double a) { return t >= a ? 1.0 : 0.5 - 0.5 * std::cos(PI * t / a); }

/// A fade to nothing over the last `r` seconds of a sound `len` long.
double Release(double t, double len, double r) { return std::clamp((len - t) / r, 0.0, 1.0); }

/// One-pole low-pass, cutoff in Hz.
struct LowPass {
    double y = 0;
    double operator()(double x, double cutoff) {
        const double a = 1 - std::exp(-2 * PI * cutoff / RATE);
        y += a * (x - y);
        return y;
    }
};

/// A band-pass (state-variable filter), centre in Hz.
struct BandPass {
    double low = 0, band = 0;
    double operator()(double x, double centre, double q) {
        const double f = 2 * std::sin(PI * std::min(centre, RATE / 6.0) / RATE);
        low += f * band;
        const double high = x - low - band / q;
        band += f * high;
        return band;
    }
};

/// A fixed two-pole filter (the audio cookbook's biquads), for slopes steeper than a one-pole's.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad HighPass(double hz, double q = std::sqrt(0.5)) {
        const double w = 2 * PI * hz / RATE, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        return Normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    static Biquad LowPass(double hz, double q = std::sqrt(0.5)) {
        const double w = 2 * PI * hz / RATE, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        return Normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }

private:
    static Biquad Normalised(double nb0, double nb1, double nb2, double na0, double na1, double na2) {
        Biquad f;
        f.b0 = nb0 / na0, f.b1 = nb1 / na0, f.b2 = nb2 / na0, f.a1 = na1 / na0, f.a2 = na2 / na0;
        return f;
    }
};

/// A wave whose frequency follows `hz(t)`, by phase accumulation.
struct Osc {
    double phase = 0;
    double Sine(double hz) {
        phase += hz / RATE;
        phase -= std::floor(phase);
        return std::sin(2 * PI * phase);
    }
    /// A sawtooth with its top harmonics softened.
    double Saw(double hz) {
        phase += hz / RATE;
        phase -= std::floor(phase);
        double s = 0;
        for (int k = 1; k * hz < RATE / 2.5 && k <= 12; ++k) s += std::sin(2 * PI * k * phase) / k;
        return s * 0.6;
    }
    /// A rounded tone: the fundamental with a few soft harmonics, like a struck wooden bar.
    double Mellow(double hz) {
        phase += hz / RATE;
        phase -= std::floor(phase);
        const double p = 2 * PI * phase;
        return std::sin(p) + 0.5 * std::sin(2 * p) + 0.3 * std::sin(3 * p) + 0.12 * std::sin(4 * p);
    }
};

/// A ringing mode of a struck object: silent before `at`, then a decaying sine.
double Ring(double t, double at, double hz, double tau) {
    if (t < at) return 0;
    return std::sin(2 * PI * hz * (t - at)) * Decay(t - at, tau);
}

Wave Make(double seconds, const std::function<double(double)>& f) {
    Wave w(Samples(seconds));
    for (size_t i = 0; i < w.size(); ++i) w[i] = f(static_cast<double>(i) / RATE);
    return w;
}

Wave CardPress() {
    Osc o;
    Noise n(1);
    LowPass lp;
    return Make(0.07, [&](double t) {
        return 0.8 * o.Sine(1900) * Decay(t, 0.012) + 0.5 * lp(n(), 5000) * Decay(t, 0.004);
    });
}

Wave Pickup() {
    Osc o, h;
    const double len = 0.16;
    return Make(len, [&](double t) {
        const double hz = 420 + 900 * t / len;
        return (o.Sine(hz) + 0.25 * h.Sine(2 * hz)) * Attack(t, 0.01) * Decay(t, 0.07) *
               Release(t, len, 0.02);
    });
}

/// The landing: a piece clicking into its slot. The latch's crisp click, then the piece seating
/// with a short hollow tock, both in the band a phone carries, over a small low knock.
Wave Snap() {
    Noise n(2);
    BandPass bp;
    return Make(0.13, [&](double t) {
        const double click = 0.5 * Ring(t, 0, 2650, 0.008) + bp(n(), 3000, 2) * Decay(t, 0.002) * 0.8;
        const double tock = 0.8 * Ring(t, 0.012, 1100, 0.035) + 0.4 * Ring(t, 0.012, 1750, 0.02);
        const double knock = Ring(t, 0, 180, 0.03) * 0.3;
        return click + tock + knock;
    });
}

/// "Uh-oh": two soft falling notes in the middle of a phone's band, rounded, not a buzz.
Wave Refuse() {
    Osc a, b;
    const double len = 0.34;
    return Make(len, [&](double t) {
        double s = 0;
        if (t < 0.13)
            s += a.Mellow(554 * (1 - 0.1 * t)) * Attack(t, 0.006) * Decay(t, 0.08) * Release(t, 0.13, 0.03);
        const double local = t - 0.15;
        if (local >= 0)
            s += b.Mellow(415 * (1 - 0.12 * local)) * Attack(local, 0.006) * Decay(local, 0.1) *
                 Release(local, len - 0.15, 0.04);
        return s;
    });
}

Wave PencilWhoosh() {
    Noise n(3);
    BandPass bp;
    const double len = 0.32;
    return Make(len, [&](double t) {
        const double x = t / len;
        const double env = std::sin(PI * x) * std::sin(PI * x);
        return bp(n(), 600 + 2400 * x, 2.5) * env;
    });
}

/// A pencil's point striking wood: a dry knock with a short low thump.
Wave PencilThud() {
    Osc o;
    Noise n(4);
    LowPass lp;
    return Make(0.12, [&](double t) {
        const double knock = Ring(t, 0.003, 850, 0.03) + 0.5 * Ring(t, 0.004, 1900, 0.012);
        const double thump = o.Sine(150 - 200 * t) * Decay(t, 0.03) * 0.3;
        return knock + thump + lp(n(), 2500) * Decay(t, 0.004) * 0.5;
    });
}

Wave Horn() {
    Osc a, b, vib;
    LowPass lp;
    const double len = 0.9;
    return Make(len, [&](double t) {
        const double wobble = 1 + 0.006 * vib.Sine(6);
        const double env = Attack(t, 0.04) * Release(t, len, 0.18);
        // A brassy fifth whose brightness opens with the attack.
        const double tone = a.Saw(233 * wobble) + 0.6 * b.Saw(349 * wobble);
        return lp(tone, 900 + 2200 * Attack(t, 0.08)) * env;
    });
}

/// A cannon: a sharp report in the middle band (what a phone plays of a shot) rolling off into
/// a rumble, pushed into saturation as a loud bang is, over a low boom that bigger speakers add.
Wave TankShot() {
    Osc boom;
    Noise n(5);
    LowPass lp, lp2;
    BandPass bp, bp2;
    Biquad soft = Biquad::LowPass(3500);
    return Make(0.5, [&](double t) {
        const double noise = n();
        const double report = bp(noise, 1000, 0.7) * Decay(t, 0.09) * 2.0;
        const double rumble = bp2(noise, 600, 0.9) * Decay(t, 0.22) * 1.2;
        const double crack = lp(noise, 3000) * Decay(t, 0.01);
        const double bang = soft(std::tanh(3 * (report + rumble + crack)) / 3);
        const double low = boom.Sine(75 - 35 * t) * Decay(t, 0.2);
        return bang + lp2(low, 400) * 0.25;
    });
}

/// Water from the truck's hose: a rushing stream below 2 kHz with bubbling splashes in it,
/// swelling in and dying away, with no hiss above it.
Wave TruckSpray() {
    Noise n(6), drops(7), flutter(12);
    Biquad high = Biquad::HighPass(180), low1 = Biquad::LowPass(1600), low2 = Biquad::LowPass(1600);
    LowPass sway;
    struct Bubble {
        double at, hz, gain;
    };
    std::vector<Bubble> bubbles;
    const double len = 1.9;
    // Splashes a few dozen times a second, each a short upward chirp as a bubble bursts.
    for (double at = 0.02; at < len - 0.1; at += drops.Between(0.008, 0.045))
        bubbles.push_back({at, drops.Between(450, 1300), drops.Between(0.15, 0.5)});
    size_t first = 0;
    return Make(len, [&](double t) {
        const double env = SoftAttack(t, 0.25) * std::pow(Release(t, len, 0.85), 2);
        const double grain = 0.75 + 0.5 * sway(flutter(), 9);
        const double stream = low2(low1(high(n()))) * grain;
        double splash = 0;
        while (first < bubbles.size() && t - bubbles[first].at > 0.04) ++first;
        for (size_t k = first; k < bubbles.size() && bubbles[k].at <= t; ++k) {
            const double local = t - bubbles[k].at;
            const double hz = bubbles[k].hz * (1 + 12 * local);
            splash +=
                bubbles[k].gain * std::sin(2 * PI * hz * local) * Decay(local, 0.009) * Attack(local, 0.002);
        }
        return (stream * 1.6 + splash * 1.8) * env;
    });
}

/// Three pops a loop of 1.2 s, where the bursts are (0, 0.4 and 0.8 s), with a crackle tail.
Wave Fireworks() {
    Noise n(8), crackle(9);
    LowPass lp;
    Osc o;
    const double starts[] = {0.0, 0.4, 0.8};
    return Make(1.2, [&](double t) {
        double s = 0;
        for (double start : starts) {
            const double local = t - start;
            if (local < 0 || local > 0.4) continue;
            s += lp(n(), 2500) * Decay(local, 0.03) * 1.8 + o.Sine(110) * Decay(local, 0.05) * 0.4;
            // Sparse crackles fading after each pop.
            const double c = crackle();
            if (local > 0.05 && c > 0.985) s += (c - 0.985) * 40 * Decay(local, 0.15);
        }
        return s;
    });
}

Wave WinJingle() {
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    const double at[] = {0.0, 0.12, 0.24, 0.40};
    Osc o[4], h[4];
    const double len = 1.2;
    return Make(len, [&](double t) {
        double s = 0;
        for (int k = 0; k < 4; ++k) {
            const double local = t - at[k];
            if (local < 0) continue;
            const double tau = k == 3 ? 0.35 : 0.16;
            s += (o[k].Sine(notes[k]) + 0.3 * h[k].Sine(notes[k] * 2.01)) * Attack(local, 0.005) *
                 Decay(local, tau);
        }
        return s * Release(t, len, 0.1);
    });
}

Wave PanelShown() {
    Noise n(10);
    BandPass bp;
    Osc bell;
    const double len = 0.32;
    return Make(len, [&](double t) {
        const double x = t / len;
        const double swish = bp(n(), 500 + 2500 * x, 2) * std::sin(PI * x) * 0.8;
        const double chime = t > 0.18 ? bell.Sine(1318.5) * Decay(t - 0.18, 0.05) * 0.5 : 0;
        return swish + chime;
    });
}

Wave Continue() {
    Osc a, b;
    return Make(0.14, [&](double t) {
        if (t < 0.06) return a.Sine(880) * Attack(t, 0.003) * Release(t, 0.06, 0.01);
        return b.Sine(1320) * Attack(t - 0.06, 0.004) * Decay(t - 0.06, 0.03);
    });
}

struct Sound {
    const char* name;
    Wave (*make)();
    /// Below the common loudness, in dB: a sound that accompanies, or plays under others.
    double trim = 0;
};

const Sound SOUNDS[] = {
    {"card_press", CardPress},
    {"pickup", Pickup},
    {"snap", Snap},
    {"refuse", Refuse},
    {"pencil_whoosh", PencilWhoosh},
    {"pencil_thud", PencilThud},
    // Most of a horn is below a phone's band: its full-band ceiling holds it here.
    {"horn", Horn, -1.5},
    {"tank_shot", TankShot},
    // Under the win's jingle and fireworks, as the jet plays out.
    {"truck_spray", TruckSpray, -4},
    // A loop behind the whole win.
    {"fireworks", Fireworks, -10},
    {"win", WinJingle},
    {"panel", PanelShown},
    {"continue", Continue},
};

double Db(double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-9)); }

/// RMS over the whole sound of what passes a two-pole high-pass at PHONE_LOW_HZ.
double PhoneRms(const Wave& w) {
    Biquad high = Biquad::HighPass(PHONE_LOW_HZ);
    double sum = 0;
    for (double s : w) {
        const double y = high(s);
        sum += y * y;
    }
    return w.empty() ? 0 : std::sqrt(sum / static_cast<double>(w.size()));
}

/// Scales to the sound's loudness without passing the ceilings; the last millisecond fades out
/// so no sound stops with a click. `shortBy` is how many dB the ceilings kept it under.
std::vector<int16_t> Master(Wave w, double trim, double& shortBy) {
    const size_t edge = std::min(w.size() / 2, Samples(0.001));
    for (size_t i = 0; i < edge; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(edge);
        w[w.size() - 1 - i] *= g;
    }
    double peak = 0;
    for (double s : w) peak = std::max(peak, std::abs(s));
    const double target = TARGET_RMS * std::pow(10.0, trim / 20);
    const double wanted = target / std::max(PhoneRms(w), 1e-9);
    double sum = 0;
    for (double s : w) sum += s * s;
    const double full = w.empty() ? 0 : std::sqrt(sum / static_cast<double>(w.size()));
    const double gain = peak > 0 ? std::min({wanted, PEAK_CEILING / peak, FULL_RMS_CEILING / full}) : 0;
    shortBy = gain > 0 ? Db(wanted / gain) : 0;
    std::vector<int16_t> out(w.size());
    for (size_t i = 0; i < w.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(w[i] * gain, -1.0, 1.0) * 32767));
    return out;
}

bool WriteAll(std::FILE* f, const void* data, size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }

bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [](uint32_t v) {
        return std::vector<unsigned char>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    std::vector<unsigned char> h;
    h.reserve(44); // the header's size; also keeps GCC 12's -O3 overflow check from a false alarm
    auto put = [&h](const std::vector<unsigned char>& v) { h.insert(h.end(), v.begin(), v.end()); };
    auto tag = [&h](const char* s) { h.insert(h.end(), s, s + 4); };
    tag("RIFF"), put(u32(36 + bytes)), tag("WAVE"), tag("fmt "), put(u32(16));
    put({1, 0, 1, 0}), put(u32(RATE)), put(u32(RATE * 2)), put({2, 0, 16, 0});
    tag("data"), put(u32(bytes));
    std::vector<unsigned char> body(pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i) {
        body[2 * i] = static_cast<unsigned char>(pcm[i] & 0xff);
        body[2 * i + 1] = static_cast<unsigned char>((pcm[i] >> 8) & 0xff);
    }
    const bool ok = WriteAll(f, h.data(), h.size()) && WriteAll(f, body.data(), body.size());
    return std::fclose(f) == 0 && ok;
}

bool WriteOgg(const std::string& path, const std::vector<int16_t>& pcm, uint32_t serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Quality 0.1 at 24 kHz mono: about 40 kbit/s, plenty for effects.
    if (vorbis_encode_init_vbr(&vi, 1, RATE, 0.1f) != 0) return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed serial number keeps the files the same from run to run.
    ogg_stream_init(&os, static_cast<int>(serial));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    ogg_page og;
    ogg_packet op;
    auto flushPages = [&](bool all) {
        while (all ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            ok = ok && WriteAll(f, og.header, static_cast<size_t>(og.header_len)) &&
                 WriteAll(f, og.body, static_cast<size_t>(og.body_len));
        }
    };
    if (ok) {
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &codebooks);
        flushPages(true);
        const size_t CHUNK = 1024;
        for (size_t at = 0;; at += CHUNK) {
            const size_t n = at < pcm.size() ? std::min(CHUNK, pcm.size() - at) : 0;
            if (n > 0) {
                float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
                for (size_t i = 0; i < n; ++i) buffer[0][i] = static_cast<float>(pcm[at + i]) / 32768.0f;
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n)); // 0: the end of the stream
            while (vorbis_analysis_blockout(&vd, &vb) == 1) {
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                while (vorbis_bitrate_flushpacket(&vd, &op)) {
                    ogg_stream_packetin(&os, &op);
                    flushPages(false);
                }
            }
            if (n == 0) break;
        }
        flushPages(true);
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (f && std::fclose(f) != 0) ok = false;
    return ok;
}

/// The speaker icon, white on transparency, 96 x 96: a speaker with sound waves, or with a cross.
bool WriteIcon(const std::string& path, bool muted) {
    constexpr int SIZE = 96, SUPER = 4;
    std::vector<unsigned char> rgba(static_cast<size_t>(SIZE) * SIZE * 4, 0);
    auto inside = [muted](double x, double y) {
        // In a unit square, y down. The speaker: a box and a flaring cone.
        if (x >= 0.14 && x <= 0.30 && y >= 0.38 && y <= 0.62) return true;
        if (x >= 0.30 && x <= 0.52) {
            const double half = 0.12 + (x - 0.30) / 0.22 * 0.22;
            if (std::abs(y - 0.5) <= half) return true;
        }
        const double dx = x - 0.50, dy = y - 0.5;
        if (!muted) {
            const double r = std::sqrt(dx * dx + dy * dy);
            const double angle = std::atan2(std::abs(dy), dx);
            if (dx > 0 && angle < 0.8)
                for (double radius : {0.17, 0.30})
                    if (std::abs(r - radius) < 0.035) return true;
            return false;
        }
        // A cross to the right of the cone.
        const double cx = x - 0.76, cy = y - 0.5;
        if (std::abs(cx) > 0.14 || std::abs(cy) > 0.14) return false;
        return std::abs(cx - cy) < 0.05 || std::abs(cx + cy) < 0.05;
    };
    for (int py = 0; py < SIZE; ++py)
        for (int px = 0; px < SIZE; ++px) {
            int hits = 0;
            for (int sy = 0; sy < SUPER; ++sy)
                for (int sx = 0; sx < SUPER; ++sx)
                    hits +=
                        inside((px + (sx + 0.5) / SUPER) / SIZE, (py + (sy + 0.5) / SUPER) / SIZE) ? 1 : 0;
            unsigned char* p = &rgba[(static_cast<size_t>(py) * SIZE + static_cast<size_t>(px)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(255 * hits / (SUPER * SUPER));
        }
    return stbi_write_png(path.c_str(), SIZE, SIZE, 4, rgba.data(), SIZE * 4) != 0;
}

int Usage() {
    std::cerr << "usage: snapfit_sounds [--wav | --icons] OUT_DIR\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string mode;
    if (!args.empty() && (args[0] == "--wav" || args[0] == "--icons")) {
        mode = args[0];
        args.erase(args.begin());
    }
    if (args.size() != 1) return Usage();
    const std::string dir = args[0];
    if (mode == "--icons") {
        for (bool muted : {false, true}) {
            const std::string path = dir + (muted ? "/speaker_off.png" : "/speaker_on.png");
            if (!WriteIcon(path, muted)) {
                std::cerr << "snapfit_sounds: cannot write " << path << "\n";
                return 1;
            }
        }
        return 0;
    }
    uint32_t serial = 1;
    for (const Sound& s : SOUNDS) {
        double shortBy = 0;
        const std::vector<int16_t> pcm = Master(s.make(), s.trim, shortBy);
        // A sound too peaky or too low for its loudness is written all the same, and said so:
        // it needs its shape changed, not more gain.
        if (shortBy > 1)
            std::cerr << "snapfit_sounds: warning: " << s.name << " is " << std::round(shortBy * 10) / 10
                      << " dB under its loudness, held by a ceiling\n";
        const std::string path = dir + "/" + s.name + (mode == "--wav" ? ".wav" : ".ogg");
        if (!(mode == "--wav" ? WriteWav(path, pcm) : WriteOgg(path, pcm, serial++))) {
            std::cerr << "snapfit_sounds: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
