/*
 * Turns the command line of a renderer into a RenderOptions struct and supplies its help text. One
 * left-to-right pass sets plain flags directly and sends options that take a value through a
 * shared path, where numbers and on/off words go through two small helpers before range checks.
 * The first problem ends the pass with an error text, and settings stored before it stay in the
 * struct. When an option is repeated, the last one wins.
 */
#include "RenderOptions.h"

namespace
{
bool parseNumber (const juce::String& text, double& out)
{
    const auto t = text.trim();
    // The empty test matters because strtod on empty text stops at the terminator and would pass
    // as 0. The character filter keeps out forms strtod accepts by itself, such as "inf", "nan"
    // and hex like "0x10".
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return false;
    char* end = nullptr;
    const double v = std::strtod (t.toRawUTF8(), &end);
    // Text left over after the number is refused: "1-2" passes the character filter, but strtod
    // stops at the minus sign. An overflow such as "1e999" becomes infinity and fails the finite
    // test.
    if (end == nullptr || *end != '\0' || ! std::isfinite (v))
        return false;
    out = v;
    return true;
}

// Matches lower case only, so callers convert first. The return value says whether the word was
// recognised, not which way the switch went; an unknown word leaves out untouched.
bool parseSwitch (const juce::String& text, bool& out)
{
    if (text == "on" || text == "1" || text == "true" || text == "yes")
        return (out = true), true;
    if (text == "off" || text == "0" || text == "false" || text == "no")
        return (out = false), true;
    return false;
}
} // namespace

juce::String renderUsage()
{
    // The defaults and ranges in this text are typed by hand, so change them together with the
    // RenderOptions initialisers and the checks in parseRenderOptions.
    return "usage: tonewarden-render [options]\n"
           "  -o, --out FILE         WAV file to write (default tonewarden-render.wav)\n"
           "  -p, --preset NAME|FILE factory preset by display name, or a .preset file\n"
           "  -m, --midi FILE        standard MIDI file to play (default: a short built-in phrase)\n"
           "  -r, --rate HZ          sample rate, 22050..384000 (default 48000)\n"
           "  -b, --block N          block size, 1..8192 (default 512)\n"
           "  -q, --quality Q        eco, standard or studio (default: the instance defaults)\n"
           "  -t, --tempo BPM        host tempo (default 120)\n"
           "      --offline on|off   tell the plug-in the host renders offline (default on)\n"
           "      --tail SECONDS     render this long after the last MIDI event (default 2)\n"
           "      --max-seconds S    refuse to render more than S seconds in all, 1..86400 (default 600)\n"
           "      --switch-preset P  load preset P (name or file) while rendering, as a user would\n"
           "      --switch-at SECONDS  when --switch-preset loads (default 1)\n"
           "      --load-state FILE  restore a plug-in state saved with --save-state\n"
           "      --save-state FILE  save the plug-in state after rendering\n"
           "      --latency          print the latency the plug-in reports, in samples\n"
           "      --meters           run the loudness meters as if the window were open\n"
           "      --list-presets     print the factory preset names and exit\n"
           "  -h, --help             show this text\n";
}

juce::String parseRenderOptions (const juce::StringArray& args, RenderOptions& o)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto value = [&] (juce::String& v) -> bool
        {
            if (i + 1 >= args.size())
                return false;
            // Advancing the loop's own index consumes the value, so it isn't read as an option
            // next time round. A leading dash gets no special treatment: "--tail -1" reaches the
            // range check, and "-o --meters" names a file.
            v = args[++i];
            return true;
        };
        juce::String v;

        if (a == "-h" || a == "--help")
            o.help = true;
        else if (a == "--latency")
            o.printLatency = true;
        else if (a == "--meters")
            o.meters = true;
        else if (a == "--list-presets")
            o.listPresets = true;
        else if (a == "-o" || a == "--out" || a == "-p" || a == "--preset" || a == "-m" || a == "--midi"
                 || a == "-r" || a == "--rate" || a == "-b" || a == "--block" || a == "-q" || a == "--quality"
                 || a == "-t" || a == "--tempo" || a == "--offline" || a == "--tail" || a == "--load-state"
                 || a == "--save-state" || a == "--switch-preset" || a == "--switch-at" || a == "--max-seconds")
        {
            // A new option with a value needs its name in the condition above and a branch below.
            // With the name alone, a numeric value would be accepted and dropped.
            if (! value (v))
                return "option " + a + " needs a value";

            // Filled by the parseNumber test midway down the chain, which on success falls through
            // to the numeric branches. Options taking text must therefore stay ahead of that test.
            double n = 0.0;
            if (a == "-o" || a == "--out")
                o.output = juce::File::getCurrentWorkingDirectory().getChildFile (v);
            else if (a == "-p" || a == "--preset")
                o.preset = v;
            else if (a == "-m" || a == "--midi")
                o.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (v);
            else if (a == "--switch-preset")
                o.switchPreset = v;
            else if (a == "--load-state")
                o.loadState = juce::File::getCurrentWorkingDirectory().getChildFile (v);
            else if (a == "--save-state")
                o.saveState = juce::File::getCurrentWorkingDirectory().getChildFile (v);
            else if (a == "-q" || a == "--quality")
            {
                // The lower-case form is compared and stored, so "ECO" becomes "eco", while the
                // error quotes what was typed.
                const auto q = v.toLowerCase();
                if (q != "eco" && q != "standard" && q != "studio")
                    return "quality must be eco, standard or studio, not \"" + v + "\"";
                o.quality = q;
            }
            else if (a == "--offline")
            {
                if (! parseSwitch (v.toLowerCase(), o.offline))
                    return "--offline takes on or off, not \"" + v + "\"";
            }
            else if (! parseNumber (v, n))
                return "option " + a + " needs a number, not \"" + v + "\"";
            else if (a == "-r" || a == "--rate")
            {
                if (n < 22050.0 || n > 384000.0)
                    return "sample rate " + v + " is outside 22050..384000";
                o.sampleRate = n;
            }
            else if (a == "-b" || a == "--block")
            {
                // The floor comparison refuses fractions such as 256.5, so the cast to int below
                // loses nothing; "5.12e2" is accepted as 512.
                if (n < 1.0 || n > 8192.0 || n != std::floor (n))
                    return "block size " + v + " is outside 1..8192";
                o.blockSize = (int) n;
            }
            else if (a == "-t" || a == "--tempo")
            {
                if (n <= 0.0)
                    return "tempo must be above 0";
                o.tempo = n;
            }
            else if (a == "--switch-at")
            {
                if (n < 0.0 || n > 3600.0)
                    return "--switch-at must be 0..3600 seconds";
                o.switchAt = n;
            }
            else if (a == "--max-seconds")
            {
                if (n < 1.0 || n > 86400.0)
                    return "--max-seconds must be 1..86400";
                o.maxSeconds = n;
            }
            else if (a == "--tail")
            {
                if (n < 0.0 || n > 600.0)
                    return "tail must be 0..600 seconds";
                o.tailSeconds = n;
            }
        }
        else
            return "unknown option " + a;
    }
    // Empty text means success. Help doesn't stop the pass, so "-h --bogus" still returns an
    // error, with help already set.
    return {};
}
