// Writes the game's sound effects and music loop as 16-bit mono WAV files.
//   sound_synth <output folder>
// Everything is synthesised here (plucked strings, bells, noise bursts), so the sounds
// need no outside material and come out the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

// Deterministic noise: the same files on every run.
struct Noise {
    std::uint32_t state = 0x12345678u;
    double Next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 2^24 - 1, divided by 2^23 and less 1, give a value from -1 up to
        // just below 1.
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

double NoteHz(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

int Samples(double seconds) {
    return static_cast<int>(seconds * kRate);
}

// Adds onto what is already in out, whose length never changes. Past its end the rest of in is
// dropped or, with wrap, carried on from the start. atSeconds must not be negative, as the start
// index becomes unsigned.
void MixAt(Buffer& out, const Buffer& in, double atSeconds, double gain, bool wrap = false) {
    int start = Samples(atSeconds);
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::size_t at = static_cast<std::size_t>(start) + i;
        if (at >= out.size()) {
            if (!wrap || out.empty()) break;
            at %= out.size();
        }
        out[at] += in[i] * gain;
    }
}

// Karplus-Strong string: a noise burst through a damped delay line.
Buffer Pluck(double hz, double seconds, double damping = 0.996, double brightness = 0.5) {
    // Shared by all calls, so what a pluck sounds like depends on the plucks made before it.
    // Reordering the sounds in main changes the files, though repeated runs still agree.
    static Noise noise;
    // The delay line's length sets the pitch: 440 Hz gives 22050 / 440 = 50.1, cut to 50 samples.
    // At least 2 are kept so that cur and next are different samples.
    int period = std::max(2, static_cast<int>(kRate / hz));
    Buffer line(static_cast<std::size_t>(period));
    for (double& v : line) v = noise.Next();
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    std::size_t idx = 0;
    double last = 0;
    for (double& s : out) {
        double cur = line[idx];
        double next = line[(idx + 1) % line.size()];
        // With the default brightness of 0.5 this is damping * (0.75 * cur + 0.25 * next). The
        // averaging wears down the high tones, a higher brightness averages less, and damping
        // below 1 makes the whole string die away.
        double filtered = damping * (brightness * cur + (1 - brightness) * (cur + next) * 0.5);
        line[idx] = filtered;
        idx = (idx + 1) % line.size();
        s = cur * 0.7 + last * 0.3;
        last = cur;
    }
    // A short fade at the end avoids a click.
    int tail = std::min<int>(Samples(0.01), static_cast<int>(out.size()));
    // Runs backwards from the last sample, which gets factor 0. With an empty buffer tail is 0 and
    // the division is never reached.
    for (int i = 0; i < tail; ++i) out[out.size() - 1 - i] *= static_cast<double>(i) / tail;
    return out;
}

// A struck bell: inharmonic partials, the high ones dying first.
Buffer Bell(double hz, double seconds, double decay = 6.0) {
    const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
    const double gains[] = {1.0, 0.45, 0.35, 0.18, 0.12};
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double attack = std::min(1.0, t / 0.004);
        double v = 0;
        for (int p = 0; p < 5; ++p) {
            // With decay 6 the partials fall at rates of 6, 10.8, 15.6, 20.4 and 25.2 per second.
            v += gains[p] * std::exp(-t * decay * (1 + p * 0.8)) * std::sin(2 * kPi * hz * ratios[p] * t);
        }
        out[i] = v * attack * 0.5;
    }
    return out;
}

// A soft square-ish tone with a gliding pitch, for blips and buzzes.
Buffer Blip(double fromHz, double toHz, double seconds, double softness = 0.35) {
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double k = t / seconds;
        double hz = fromHz + (toHz - fromHz) * k;
        // Phase is summed sample by sample, in cycles, because the pitch moves; sin(2 pi hz t)
        // with a changing hz would glide too far. From 520 to 760 Hz over 0.06 s it comes to about
        // 38 cycles.
        phase += hz / kRate;
        double s = std::sin(2 * kPi * phase);
        double square = std::tanh(s / softness);  // rounded square: warm, not harsh
        // k stays below 1, so the power never gets a negative base, and the level sinks to almost
        // 0 at the end.
        double env = std::min(1.0, t / 0.003) * std::pow(1 - k, 1.5);
        out[i] = square * env * 0.4;
    }
    return out;
}

// Filtered noise with a falling low-pass, for whooshes and explosions.
Buffer Burst(double seconds, double fromCut, double toCut, double decay) {
    static Noise noise;
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    double lp = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double cut = fromCut + (toCut - fromCut) * (t / seconds);
        // Weight of a one-pole low-pass: a 3000 Hz cutoff gives about 0.57 and 800 Hz about 0.20,
        // so lp follows the noise more slowly as the cutoff falls.
        double a = 1 - std::exp(-2 * kPi * cut / kRate);
        lp += a * (noise.Next() - lp);
        out[i] = lp * std::exp(-t * decay) * std::min(1.0, t / 0.002);
    }
    return out;
}

// A slow-attack sine pad (root, fifth, octave) for the music bed.
Buffer Pad(double hz, double seconds) {
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = std::min(1.0, t / 0.6) * std::min(1.0, (seconds - t) / 0.6);
        double v = std::sin(2 * kPi * hz * t) + 0.5 * std::sin(2 * kPi * hz * 1.5 * t) +
                   0.3 * std::sin(2 * kPi * hz * 2.0 * t + 0.3 * std::sin(2 * kPi * 0.5 * t));
        out[i] = v * env * 0.18;
    }
    return out;
}

Buffer Silence(double seconds) {
    return Buffer(static_cast<std::size_t>(Samples(seconds)), 0.0);
}

void Normalize(Buffer& b, double peak) {
    double max = 0;
    for (double v : b) max = std::max(max, std::abs(v));
    // A silent or empty buffer is left alone, which avoids dividing by 0.
    if (max <= 0) return;
    for (double& v : b) v *= peak / max;
}

bool WriteWav(const std::filesystem::path& file, const Buffer& samples) {
    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    // Bytes go out in the machine's own order and WAV numbers are little-endian, so the tool has
    // to run on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // 36 counts what follows this field ahead of the samples: 4 for WAVE, 24 for the format chunk,
    // 8 for the data chunk's header.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (double v : samples) {
        double c = std::clamp(v, -1.0, 1.0);
        // Scaling by 32767 keeps both -1 and 1 inside 16 bits; the unsigned cast leaves the bit
        // pattern as it is.
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767))));
    }
    return static_cast<bool>(out);
}

// Major pentatonic steps above C5 (semitones from A4), so rising levels stay in key.
int Pentatonic(int step) {
    const int scale[] = {0, 2, 4, 7, 9};
    // step must not be negative. Step 7 is octave 1 and scale entry 4, so the result is 3 + 4 + 12
    // = 19.
    int octave = step / 5;
    return 3 + scale[step % 5] + 12 * octave;  // C5 = A4 + 3
}

Buffer Arpeggio(const std::vector<int>& notes, double gap, double ring, bool bell) {
    // One gap longer than the last note needs: two notes 0.05 apart, ringing 0.18, take 0.28 s and
    // are silent from 0.23.
    Buffer out = Silence(gap * static_cast<double>(notes.size()) + ring);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Buffer n = bell ? Bell(NoteHz(notes[i]), ring) : Pluck(NoteHz(notes[i]), ring);
        MixAt(out, n, gap * static_cast<double>(i), 1.0);
    }
    return out;
}

// Four bars at 96 bpm: pad chords under a plucked arpeggio; the ring-out wraps to the
// start so the file loops without a seam.
Buffer Music() {
    const double beat = 60.0 / 96.0;
    // A beat is 0.625 s and a bar 2.5 s, so the loop is 10 s long.
    const double bar = beat * 4;
    Buffer out = Silence(bar * 4);
    // C  Am  F  G (semitones from A4 of each chord's root an octave down, and its tones)
    const int roots[] = {-21, -24, -28, -26};
    const std::vector<int> chords[] = {{3, 7, 10, 15}, {0, 3, 7, 12}, {-4, 0, 3, 8}, {-2, 2, 5, 10}};
    for (int b = 0; b < 4; ++b) {
        // Each pad outlasts its bar by 0.4 s and blends into the next; the fourth runs from 7.5 to
        // 10.4 s, so its last 0.4 s lands at the start.
        MixAt(out, Pad(NoteHz(roots[b] + 12), bar + 0.4), b * bar, 0.9, true);
        for (int step = 0; step < 8; ++step) {
            const auto& chord = chords[b];
            // Even steps climb the chord and odd ones descend, so its tones come in the order 0,
            // 3, 1, 2, 2, 1, 3, 0.
            int note = chord[static_cast<std::size_t>((step % 2 == 0 ? step / 2 : 3 - step / 2) % 4)];
            double at = b * bar + step * beat / 2;
            MixAt(out, Pluck(NoteHz(note), 0.9, 0.994, 0.6), at, step % 4 == 0 ? 0.55 : 0.38, true);
        }
        MixAt(out, Pluck(NoteHz(roots[b]), 1.6, 0.997, 0.3), b * bar, 0.5, true);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::error_code ec;
    // An error is not reported here; if the folder cannot be made, WriteWav fails and the files
    // are counted below.
    std::filesystem::create_directories(dir, ec);

    // Each name becomes a file name. The makers run only in the loop at the end, in this order.
    std::vector<std::pair<std::string, std::function<Buffer()>>> sounds = {
        {"button", [] { return Pluck(NoteHz(15), 0.12, 0.99, 0.7); }},
        {"button_popup",
         [] {
             return Arpeggio({10, 17}, 0.05, 0.18, false);
         }},
        {"button_start",
         [] {
             return Arpeggio({3, 7, 10, 15}, 0.06, 0.35, true);
         }},
        {"coin",
         [] {
             Buffer b = Silence(0.45);
             MixAt(b, Bell(NoteHz(14), 0.1, 10), 0, 0.8);
             MixAt(b, Bell(NoteHz(19), 0.38, 7), 0.07, 1.0);
             return b;
         }},
        {"block_pick", [] { return Blip(520, 760, 0.06); }},
        {"block_put", [] { return Pluck(NoteHz(-9), 0.16, 0.985, 0.4); }},
        {"block_rotate", [] { return Blip(600, 900, 0.05, 0.6); }},
        {"block_cannot",
         [] {
             Buffer b = Blip(200, 150, 0.12, 0.25);
             MixAt(b, Blip(170, 120, 0.14, 0.25), 0.0, 0.0);
             Buffer out = Silence(0.3);
             MixAt(out, b, 0, 1);
             MixAt(out, Blip(170, 120, 0.14, 0.25), 0.13, 1);
             return out;
         }},
        {"slide", [] { return Burst(0.25, 3000, 800, 9); }},
        {"undo",
         [] {
             return Arpeggio({15, 10}, 0.06, 0.2, false);
         }},
        {"hammer",
         [] {
             Buffer b = Burst(0.3, 1800, 200, 16);
             MixAt(b, Pluck(NoteHz(-21), 0.3, 0.98, 0.2), 0, 1.2);
             return b;
         }},
        {"bin",
         [] {
             Buffer b = Burst(0.3, 2500, 400, 12);
             MixAt(b, Blip(400, 180, 0.2, 0.5), 0.02, 0.8);
             return b;
         }},
        {"score", [] { return Bell(NoteHz(22), 0.25, 9); }},
        {"spark",
         [] {
             Buffer b = Silence(0.4);
             for (int i = 0; i < 5; ++i) MixAt(b, Bell(NoteHz(24 + 3 * i), 0.15, 14), 0.04 * i, 0.6);
             return b;
         }},
        {"explode", [] { return Burst(0.7, 1200, 80, 5); }},
        {"7explode",
         [] {
             Buffer b = Burst(0.9, 1600, 60, 4);
             MixAt(b, Arpeggio({3, 10, 15, 22}, 0.05, 0.5, true), 0, 0.5);
             return b;
         }},
        {"ready_explode", [] { return Blip(300, 900, 0.35, 0.5); }},
        {"end_bomb",
         [] {
             Buffer b = Burst(1.0, 900, 50, 3.5);
             // The arpeggio buffer would end at 1.05 s and is cut at 1.0, but its last note is
             // over by 0.9, so only silence is lost.
             MixAt(b, Arpeggio({-2, -5, -9}, 0.15, 0.5, false), 0.1, 0.7);
             return b;
         }},
        {"clear",
         [] {
             return Arpeggio({3, 7, 10, 15, 19}, 0.09, 0.6, true);
         }},
        {"clear_high",
         [] {
             return Arpeggio({3, 7, 10, 15, 19, 22, 27}, 0.08, 0.8, true);
         }},
        {"se_outofmoves",
         [] {
             return Arpeggio({10, 6, 3, -2}, 0.16, 0.5, false);
         }},
        {"giftbox_open",
         [] {
             Buffer b = Burst(0.3, 4000, 1500, 10);
             MixAt(b, Arpeggio({10, 15, 22}, 0.05, 0.4, true), 0.05, 0.8);
             return b;
         }},
        {"giftbox_reward",
         [] {
             return Arpeggio({15, 19, 22, 27}, 0.07, 0.6, true);
         }},
        {"bgm", [] { return Music(); }},
    };
    // Merges rise one pentatonic step per level; combos climb from a higher start and
    // add a second chime a fifth above.
    for (int level = 1; level <= 6; ++level) {
        // level is copied in, since the maker runs after this loop has ended. Levels 1 to 6 give
        // notes 3, 5, 7, 10, 12 and 15, each with a pluck an octave lower.
        sounds.emplace_back("merge0" + std::to_string(level), [level] {
            Buffer b = Bell(NoteHz(Pentatonic(level - 1)), 0.45, 7);
            MixAt(b, Pluck(NoteHz(Pentatonic(level - 1) - 12), 0.45, 0.99, 0.5), 0, 0.5);
            return b;
        });
    }
    for (int combo = 1; combo <= 9; ++combo) {
        sounds.emplace_back("combo0" + std::to_string(combo), [combo] {
            // Combo 1 starts at note 10 and combo 9 reaches 29.
            int note = Pentatonic(combo + 2);
            Buffer b = Silence(0.6);
            MixAt(b, Bell(NoteHz(note), 0.5, 6), 0, 1.0);
            MixAt(b, Bell(NoteHz(note + 7), 0.45, 7), 0.07, 0.7);
            return b;
        });
    }

    int failures = 0;
    for (auto& [name, make] : sounds) {
        Buffer b = make();
        Normalize(b, name == "bgm" ? 0.5 : 0.8);
        if (!WriteWav(dir / (name + ".wav"), b)) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            // A failed file does not stop the others, but it makes the exit code 1; a missing
            // argument gives 2.
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
