/*
 * Builds the ordered list of parameter names for the source preset format. parameterOrder() hands
 * out the list that build() assembles block by block, from global settings through oscillators,
 * filters, modulators, effects, slots, sequencers and arpeggiator to the macros and wheels. The
 * order is the point of the list: inserting, dropping or moving a name shifts the position of
 * those after it.
 */
#include "import/SpireFormat.h"

namespace PresetImport::SpireFormat
{
namespace
{
    using Names = std::vector<std::string>;

    void addEach (Names& out, const std::string& prefix, std::initializer_list<const char*> suffixes)
    {
        for (auto* s : suffixes)
            out.push_back (prefix + s);
    }

    // Both ends are included, so 1 and 4 give four names.
    void addNumbered (Names& out, const std::string& stem, int first, int last)
    {
        for (int k = first; k <= last; ++k)
            out.push_back (stem + std::to_string (k));
    }

    void addStepSequencer (Names& out, const std::string& p)
    {
        // Each lane is written out in full before the next, so stp1_start16 comes before
        // stp1_end1. One sequencer takes 5 * 16 + 8 + 16 = 104 places. The unnumbered start and
        // the numbered start lane are different names.
        for (auto* lane : { "start", "end", "crvX", "crvY", "rep" })
            addNumbered (out, p + lane, 1, 16);
        addEach (out, p, { "rate", "time", "mode", "start", "stop", "mono", "rtrg", "loop" });
        addNumbered (out, p + "hold", 1, 16);
    }

    Names build()
    {
        Names n;
        n.reserve (valueCount);
        addEach (n, "", { "mode", "poly", "bend_up", "bend_dn", "glide_log", "glide", "drift", "x-comp", "velocity",
                          "volume", "eq_band", "eq_power", "eq_low_frq", "eq_low_Q", "eq_low_lev", "eq_mid_frq",
                          "eq_mid_Q", "eq_mid_lev", "eq_hi_frq", "eq_hi_Q", "eq_hi_lev" });
        addNumbered (n, "mix_osc", 1, 4);
        // The 19 names of one oscillator stay together. After 21 global and 4 mixer names,
        // osc1_type sits at index 25 and osc2_type at 44.
        for (int i = 1; i <= 4; ++i)
            addEach (n, "osc" + std::to_string (i) + "_",
                     { "type", "oct", "note", "fine", "ctrlA", "ctrlB", "phase", "wave", "wtmix", "udet", "uwid", "ucnt",
                       "uoct", "uden", "pan", "ana", "inv", "key", "mixto" });
        // The prefix carries no underscore because the block mixes names such as flt1_type and
        // flt_rout.
        addEach (n, "flt", { "1_type", "1_mode", "1_cut", "1_res", "2_type", "2_mode", "2_cut", "2_res", "_rout",
                             "_link", "_balance", "_keytrack" });
        for (int e = 1; e <= 4; ++e)
            addEach (n, "env" + std::to_string (e) + "_",
                     { "att", "dec", "sus", "slt", "sll", "rel", "att_crv", "dec_crv", "slp_crv", "rel_crv", "target1",
                       "amt1", "vel1", "target2", "amt2", "vel2" });
        for (int l = 1; l <= 4; ++l)
            addEach (n, "lfo" + std::to_string (l) + "_",
                     { "rate", "time", "sym", "sync", "mono", "morph", "phase", "form", "amp", "fadein", "target1",
                       "amt1", "vel1", "target2", "amt2", "vel2" });
        addEach (n, "shp_", { "mode", "band", "drive", "bit", "sr", "hicut", "lowcut", "wet", "hq" });
        addEach (n, "phs_", { "stages", "freq", "fback", "spread", "rate", "depth", "wet", "pre" });
        addEach (n, "chr_", { "delay", "mode", "fback", "rate", "depth", "wide", "hicut", "lowcut", "wet" });
        addEach (n, "del_", { "timeL", "timeR", "stimeL", "stimeR", "pingpong", "sync", "rate", "fback", "wide",
                              "modulate", "color", "wet" });
        addEach (n, "rev_", { "mode", "sync", "pretime", "pretimeS", "damp", "wide", "decay", "color", "wet" });
        for (int k = 1; k <= 15; ++k)
            addEach (n, "slot" + std::to_string (k) + "_",
                     { "Src1", "Src2", "Amt1", "Trg1", "Amt2", "Trg2", "Amt3", "Trg3", "Amt4", "Trg4" });
        // The oscillator mutes follow the modulation slots instead of sitting with their
        // oscillators, just as the effect mutes come after the arpeggiator. Moving them into their
        // blocks would break the order.
        for (int i = 1; i <= 4; ++i)
            n.push_back ("osc" + std::to_string (i) + "_mute");
        addStepSequencer (n, "stp1_");
        addStepSequencer (n, "stp2_");
        addEach (n, "arp_", { "on", "length", "speed", "swing", "mode", "octave", "velocity", "wrap" });
        addNumbered (n, "arp_vel", 1, 16);
        addNumbered (n, "arp_hold", 1, 16);
        addNumbered (n, "arp_note", 1, 16);
        addEach (n, "", { "shp_mute", "phs_mute", "chr_mute", "del_mute", "rev_mute", "warm", "boost", "soft", "macro1",
                          "macro2", "macro3", "macro4", "pitch_shift", "pitch_fine", "bend_wheel", "mod_wheel" });
        return n;
    }
}

const std::vector<std::string>& parameterOrder()
{
    // Built on the first call and shared from then on, so callers may keep the reference.
    static const Names names = build();
    return names;
}
}
