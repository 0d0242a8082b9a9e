/*
 * Translates small sets of Spire values into presets and checks the effect parameters and the
 * notes about what could not be carried over. Each set names just the values that matter to it, so
 * the expectations also pin the defaults of the values left out. Most cases sit in one table run
 * through a shared check; the global high-pass gets a test of its own, because the equaliser and a
 * second filter both write to it.
 */
#include "import/SpireTranslateKit.h"

using namespace tw::test::spire;

TEST (SpireEffects, NothingOnIsACleanDryRack)
{
    // A macro is set to show that its value passes through unchanged while the effects stay off;
    // 20 is where the high-pass rests when nothing uses it.
    const auto p = translate ({ { "macro2", 0.3f } });
    EXPECT_EQ (param (p, "fx_clean"), 1);
    EXPECT_EQ (param (p, "fx_wet"), 0);
    EXPECT_EQ (param (p, "hpf_cutoff"), 20);
    EXPECT_EQ (param (p, "fx_reverb"), 0);
    EXPECT_FLOAT_EQ (param (p, "macro2"), 0.3f);
    EXPECT_EQ (param (p, "macro1"), 0);
}

// Besides the levels, the rows fix when the rack is switched on. Reverb, delay, chorus and an EQ
// high cut, which goes to fx_tone, set fx_wet to 1. A low cut leaves it at 0, since it goes to the
// separate high-pass, and so does an unmapped phaser.
TEST (SpireEffects, WorkedExamples)
{
    // Feedback is divided by 0.92, so 0.5 becomes 0.543, while 1 would become 1.087 and is clipped
    // to 1. A left delay beyond 2 s switches the whole delay off; a right one without ping-pong
    // just borrows the left time. Width 0.2 crosses the channels, so the note values 5 and 7
    // change places.
    const Example cases[] = {
        { "reverb half wet", { { "rev_wet", 0.5f } }, { { "fx_reverb", 0.118f }, { "fx_reverb_size", 1 }, { "fx_reverb_damp", 0.18f }, { "fx_wet", 1 } },
          { "reverb decay longer than Tonewarden's" } },
        { "reverb full wet, full decay", { { "rev_wet", 1 }, { "rev_decay", 1 } }, { { "fx_reverb", 0.497f } },
          { "reverb decay longer than Tonewarden's", "reverb without dry signal not mapped" } },
        { "reverb too faint", { { "rev_wet", 0.02f }, { "rev_decay", 0.1f } }, { { "fx_reverb", 0 }, { "fx_wet", 0 } }, {} },
        { "reverb mode 5", { { "rev_wet", 1 }, { "rev_mode", code (5) } }, { { "fx_reverb", 0 } }, { "reverb mode without tail in the measurement - reverb off" } },
        { "reverb muted", { { "rev_wet", 1 }, { "rev_mute", 1 } }, { { "fx_reverb", 0 } }, {} },
        { "delay with ping-pong", { { "del_wet", 0.5f } },
          { { "fx_delay", 1 }, { "fx_delay_pingpong", 1 }, { "fx_delay_sync", 5 }, { "fx_delay_time", 0.2f / 1.45f }, { "fx_delay_sync_r", 7 },
            { "fx_delay_feedback", 0.5f / 0.92f }, { "fx_wet", 1 } }, {} },
        { "delay without ping-pong", { { "del_wet", 0.5f }, { "del_pingpong", 0 } }, { { "fx_delay", 0.755f }, { "fx_delay_pingpong", 0 } }, {} },
        { "delay width 0.5", { { "del_wet", 0.25f }, { "del_wide", 0.5f }, { "del_pingpong", 0 } },
          { { "fx_delay", 0.37f * 0.70711f } }, { "delay width (L/R crossfade) approximated" } },
        { "delay left code 0", { { "del_wet", 0.5f }, { "del_stimeL", 0 } }, { { "fx_delay_sync", 7 } }, { "delay note value not available - nearest 1/32" } },
        { "delay right code 17 without ping-pong", { { "del_wet", 0.5f }, { "del_pingpong", 0 }, { "del_stimeR", code (17) } },
          { { "fx_delay_sync", 5 }, { "fx_delay_sync_r", 5 } }, { "right delay time beyond 2 s - left time used" } },
        { "delay left code 17", { { "del_wet", 0.5f }, { "del_stimeL", code (17) } }, { { "fx_delay", 0 }, { "fx_wet", 0 } },
          { "delay time beyond 2 s (no echo in Spire) - delay off" } },
        { "crossed channels swap the note values", { { "del_wet", 0.5f }, { "del_pingpong", 0 }, { "del_wide", 0.2f } },
          { { "fx_delay_sync", 7 }, { "fx_delay_sync_r", 5 } }, { "delay width (L/R crossfade) approximated" } },
        { "free delay too short", { { "del_wet", 0.5f }, { "del_sync", 0 }, { "del_timeL", 0.01f }, { "del_timeR", 0.01f } },
          { { "fx_delay_time", 0 }, { "fx_delay_fine_l", 0.5f }, { "fx_delay_fine_r", 0.8f } }, { "delay time outside Tonewarden's range" } },
        { "free delay right beyond 2", { { "del_wet", 0.5f }, { "del_sync", 0 }, { "del_timeL", 0.09f }, { "del_timeR", 0.99f } },
          { { "fx_delay_time", 0.05f / 1.45f }, { "fx_delay_fine_l", 1 }, { "fx_delay_fine_r", 2 } }, { "right delay time outside Tonewarden's range - clipped" } },
        { "delay feedback beyond", { { "del_wet", 0.5f }, { "del_fback", 1 } }, { { "fx_delay_feedback", 1 } }, { "delay feedback above Tonewarden's maximum - clipped" } },
        { "chorus", { { "chr_wet", 0.4f }, { "chr_rate", 0.2f } }, { { "fx_chorus", 0.4f }, { "fx_chorus_rate", 0.2f }, { "fx_chorus_depth", 0.5f }, { "fx_wet", 1 } }, {} },
        { "phaser only", { { "phs_wet", 0.5f } }, { { "fx_wet", 0 } }, { "phaser not mapped" } },
        { "shaper", { { "shp_wet", 0.5f } }, {}, { "shaper not mapped" } },
        { "flat EQ", { { "eq_power", 1 } }, { { "hpf_cutoff", 20 } }, { "EQ not mapped" } },
        { "EQ low cut", { { "eq_power", 1 }, { "eq_low_lev", 0.2f } }, { { "hpf_cutoff", 100 }, { "fx_wet", 0 } }, { "EQ approximated" } },
        { "EQ gentle low cut", { { "eq_power", 1 }, { "eq_low_lev", 0.3f } }, { { "hpf_cutoff", 75 } }, { "EQ approximated" } },
        { "EQ high cut", { { "eq_power", 1 }, { "eq_hi_lev", 0.3f } }, { { "fx_tone", 0.4f }, { "fx_wet", 1 } }, { "EQ approximated" } },
        { "EQ off", { { "eq_power", 0.5f }, { "eq_hi_lev", 0.3f } }, { { "fx_tone", 1 } }, {} },
    };
    for (auto& c : cases)
        check (c, true);
}

TEST (SpireEffects, ASerialHighPassFilterMeetsTheEqualiserInTheGlobalHighPass)
{
    // Family 1 in mode 2 is a high-pass. As the second of two serial filters it has no engine
    // filter of its own and moves to the global high-pass, here at 150 Hz.
    const SpireValues highPass150 { { "flt2_type", code (1) }, { "flt2_mode", code (2) }, { "flt2_cut", cutoffKnob (1, 150) } };
    EXPECT_NEAR (param (translate (highPass150), "hpf_cutoff"), 150, 0.1);
    auto withEq = highPass150;
    withEq.insert ({ { "eq_power", 1 }, { "eq_low_lev", 0.2f } });
    // On its own this EQ setting asks for 100 Hz, as in the table above. The filter's higher 150
    // Hz must stand, neither replaced by the EQ nor added to it.
    EXPECT_NEAR (param (translate (withEq), "hpf_cutoff"), 150, 0.1);
}
