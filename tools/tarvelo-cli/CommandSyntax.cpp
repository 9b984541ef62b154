/*
 * Builds the help and the bash completion script from two tables, one of commands and one of
 * options, and looks up entries in them. An option names the commands that take it, and that link
 * decides which help sections list it, which lookups find it and which words the script offers
 * after a command. The tables are built at their first use and never change, so pointers into them
 * stay valid. The text builders share the column widths and the word wrapping below, and return
 * strings without printing anything.
 */
#include "tarvelo-cli/CommandSyntax.h"

#include "tarvelo-cli/SnapshotRequest.h"

namespace
{
// Columns count from 0. A description wrapped at optionColumn has 80 - 29 = 51 characters per
// line.
constexpr int lineWidth = 80;
constexpr int optionColumn = 29;
constexpr int summaryColumn = 42;

// Splits at single spaces, with no quote characters, so the lists in the table need exactly one
// space between names.
juce::StringArray namesIn (const char* list)
{
    return juce::StringArray::fromTokens (list, " ", {});
}

// Both ends count: eleven words, "0" to "10".
juce::StringArray oggQualities()
{
    juce::StringArray qualities;

    for (int quality = 0; quality <= 10; ++quality)
        qualities.add (juce::String (quality));

    return qualities;
}

// Words of the text in lines at most lineWidth long, each but the first
// indented to column indent; the first continues after `start` characters.
juce::String wrapped (const juce::String& text, int indent, int start)
{
    juce::String result;
    auto column = start;

    // Quotes hold a token together and stay in it, so a quoted choice such as "Hard Clip" is never
    // broken across two lines.
    for (const auto& word : juce::StringArray::fromTokens (text, " ", "\""))
    {
        // The 1 is the space before the word. At column 75 a word of 4 letters ends at 80 and
        // stays, one of 5 moves down. A word at the indent is placed without this test, so one
        // longer than the line runs past it instead of leaving a blank line above.
        if (column > indent && column + 1 + word.length() > lineWidth)
        {
            result << "\n"
                   << juce::String::repeatedString (" ", indent);
            // The indent has just been written, so the word that follows needs no space.
            column = indent;
        }
        else if (column > indent)
        {
            result << " ";
            ++column;
        }

        result << word;
        column += word.length();
    }

    return result;
}

// "  --block N" padded to the column where its description starts, or on a
// line of its own when it is longer than that.
juce::String optionLine (const CommandSyntax::Option& option)
{
    auto head = "  " + juce::String (option.name) + (CommandSyntax::takesValue (option) ? " " + juce::String (option.valueName) : juce::String());

    // At least one space must remain before the description. "  --automate ID=T:V[,T:V...]" has 28
    // characters and still fits in 29 columns; one character more would send the description to
    // the next line.
    if (head.length() + 1 > optionColumn)
        head << "\n"
             << juce::String::repeatedString (" ", optionColumn);
    else
        head = head.paddedRight (' ', optionColumn);

    // Either branch ends at optionColumn, so start equals the indent and the first word gets
    // neither a space nor a break.
    return head + wrapped (option.description, optionColumn, optionColumn) + "\n";
}

// Compares whole names, case included, so a command whose name is part of another's does not pick
// up its options.
bool takes (const CommandSyntax::Option& option, const juce::String& command)
{
    return namesIn (option.commands).contains (command);
}

const char* exitStatus = "Exit status: 0 when done, 1 when the work failed (a file that cannot be read or written, a "
                         "full disk), 2 when the command line is wrong (an unknown command, option, parameter or "
                         "value, a missing or extra argument), 130 when interrupted.";
} // namespace

namespace CommandSyntax
{
// The order matters: the help prints the commands as they stand here, and usage() takes the
// description of the first as the text below the list, so render must stay in front.
const std::vector<Command>& commands()
{
    static const std::vector<Command> table {
        { "render",
          { "render IN OUT [options]", "render IN... --out-dir DIR [--jobs N] [options]" },
          "render audio files through Tarvelo",
          "IN may be WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo. OUT's extension picks its format (.wav, .aiff, "
          ".flac, .ogg); the sample format follows the input's. With --out-dir, every IN is rendered into DIR under "
          "its own name, N files at a time (default: one per processor core)." },
        { "demo", { "demo OUT [options]" }, "render the built-in demo signal", "Takes the options of render but --out-dir and --jobs." },
        { "params", { "params [--json]" }, "list the parameters", "Each parameter's id and name (either goes with --set and --automate), range or choices, default and unit." },
        { "presets", { "presets" }, "list the factory and user presets", "Each factory preset's name and what it is for, then the user presets' names and files, under the folder that holds them. --preset takes either name." },
        { "snapshot", { "snapshot OUT.png [options]" }, "picture the editor as a PNG", "The editor is built without a window, as a host builds it, and written at its zoom." },
        { "help", { "help [COMMAND]" }, "print this help, or one command's", "" },
        { "completion", { "completion bash" }, "print the bash completion script", "" },
        { "--version", { "--version" }, "print the version", "" },
    };

    return table;
}

// The order here is the order in the help and in the completion. Being a local static, the table
// calls zoomPercentages() at first use, not during static initialisation, where the order between
// source files is not fixed.
const std::vector<Option>& options()
{
    static const std::vector<Option> table {
        { "--set", "ID=VALUE", "ID=VALUE", ValueKind::parameter, "render demo snapshot", "set a parameter, by its id or its name as params prints it (any case): a number, a choice (\"Hard Clip\", "
                                                                                         "\"x16\" or its index) or a switch (on/off); repeatable",
          {} },
        { "--preset", "NAME|FILE", "a preset's name or file", ValueKind::file, "render demo snapshot", "start from a preset: a name tarvelo-cli presets lists, or a preset file; applied before --state and --set", {} },
        { "--state", "FILE", "a file name", ValueKind::file, "render demo snapshot", "start from a state saved by the plug-in", {} },
        { "--save-state", "FILE", "a file name", ValueKind::file, "render demo", "save the state the render used", {} },
        { "--save-preset", "NAME", "a preset name", ValueKind::word, "render demo", "save the settings the render used as the user preset NAME once the render succeeded, replacing one of that name; not with --out-dir", {} },
        { "--automate", "ID=T:V[,T:V...]", "ID=TIME:VALUE[,TIME:VALUE...]", ValueKind::parameter, "render demo", "move a parameter during the render: values as --set takes them at times T in seconds; a number moves in a "
                                                                                                                 "line between points, a choice or switch steps; repeatable, one per parameter",
          {} },
        { "--realtime", "", "", ValueKind::none, "render demo", "render with the real-time oversampling choice", {} },
        { "--block", "N", "a number of samples from 1 to 65536", ValueKind::word, "render demo", "samples per block (default 512)", {} },
        { "--no-latency-compensation", "", "", ValueKind::none, "render demo", "keep the processor's delay in the output", {} },
        { "--report", "", "", ValueKind::none, "render demo", "print levels and settings as JSON", {} },
        { "--force", "", "", ValueKind::none, "render demo", "replace an output file that is read-only", {} },
        { "--ogg-quality", "Q", "a Vorbis quality from 0 to 10", ValueKind::word, "render demo",
          "Vorbis quality of an .ogg output, 0 to 10 (default 8, about 256 kbit/s for stereo at 44.1 kHz)",
          oggQualities() },
        { "--bit-depth", "16|24|32|float", "16, 24, 32 or float", ValueKind::word, "render demo", "write 16-, 24- or 32-bit integer or 32-bit float samples where the output's format holds them (WAV all four, FLAC and AIFF 16 "
                                                                                                  "or 24, Ogg Vorbis none); default: the input's, else the nearest the format holds",
          { "16", "24", "32", "float" } },
        { "--out-dir", "DIR", "a folder name", ValueKind::folder, "render", "render every IN into DIR, each under its own name", {} },
        { "--jobs", "N", "a number of files at a time from 1 to 256", ValueKind::word, "render", "with --out-dir: files rendered at a time, 1 to 256 (default: one per processor core)", {} },
        { "--zoom", "PCT", "a percentage: 75, 100, 125, 150 or 200", ValueKind::word, "snapshot",
          "75, 100, 125, 150 or 200 (default: the state's zoom, else 100)",
          SnapshotRequest::zoomPercentages() },
        { "--demo", "", "", ValueKind::none, "snapshot", "play the demo signal through it first, so the displays show it", {} },
        { "--json", "", "", ValueKind::none, "params", "print the parameters as JSON", {} },
        { "--help", "", "", ValueKind::none, "render demo params presets snapshot help completion", "print the command's usage", {} },
    };

    return table;
}

// The name must match exactly, case included. "--version" is found like the others, as it is an
// entry of the table.
const Command* findCommand (const juce::String& name)
{
    for (const auto& command : commands())
        if (name == command.name)
            return &command;

    return nullptr;
}

// Both name and command must match: "--out-dir" is found for render, but gives nullptr for demo,
// just as an unknown name does.
const Option* findOption (const juce::String& command, const juce::String& name)
{
    for (const auto& option : options())
        if (name == option.name && takes (option, command))
            return &option;

    return nullptr;
}

// The kind decides, not valueName. An entry of kind none with a value name would be shown in the
// help without it.
bool takesValue (const Option& option)
{
    return option.kind != ValueKind::none;
}

juce::String usage()
{
    juce::String text = "Usage:\n";

    for (const auto& command : commands())
        for (int i = 0; i < command.synopses.size(); ++i)
        {
            const auto synopsis = "  tarvelo-cli " + command.synopses[i];
            text << synopsis;

            // A command with several synopses has its summary beside the first. "  tarvelo-cli
            // render IN OUT [options]" is 37 characters long, so 5 spaces bring the summary to
            // column 42; from 42 characters on, the summary goes to a line of its own.
            if (i == 0)
                text << (synopsis.length() + 1 > summaryColumn ? "\n" + juce::String::repeatedString (" ", summaryColumn)
                                                               : juce::String::repeatedString (" ", summaryColumn - synopsis.length()))
                     << command.summary;

            text << "\n";
        }

    text << "\n"
         << wrapped (commands().front().description, 0, 0) << "\n";

    // Each command's options, those shown already named in a word.
    juce::StringArray shown;

    // render comes first so that its section describes the shared options in full. demo has no
    // section, its options being among render's; an option that none of these three commands takes
    // would not appear in the whole help.
    for (const auto* section : { "render", "snapshot", "params" })
    {
        juce::StringArray again;
        juce::String lines;

        for (const auto& option : options())
        {
            // --help is left out because the closing paragraph names it for all commands.
            if (! takes (option, section) || juce::String (option.name) == "--help")
                continue;

            // An option described in an earlier section is just named in the heading. For snapshot
            // that gives "(and --set, --preset, --state)", with --zoom and --demo described below
            // it.
            if (shown.contains (option.name))
                again.add (option.name);
            else
                lines << optionLine (option);

            // Must follow the test above, or each option would count as already shown and none
            // would be described.
            shown.addIfNotAlreadyThere (option.name);
        }

        text << "\nOptions of " << section << (juce::String (section) == "render" ? " and demo" : "")
             << (again.isEmpty() ? juce::String() : " (and " + again.joinIntoString (", ") + ")") << ":\n"
             << lines;
    }

    text << "\n"
         << wrapped ("Every command takes --help; \"--\" ends the options (a file name may then start with \"-\"); an "
                     "option's value may also follow it as --name=value.",
                     0, 0)
         << "\n\n"
         << wrapped (exitStatus, 0, 0);
    return text;
}

juce::String usage (const Command& command)
{
    juce::String text = "Usage:\n";

    for (const auto& synopsis : command.synopses)
        text << "  tarvelo-cli " << synopsis << "\n";

    // The table keeps summaries in lower case and without a full stop, as the command list shows
    // them. Here one becomes a sentence: "print the version" turns into "Print the version."
    auto about = juce::String (command.summary).substring (0, 1).toUpperCase() + juce::String (command.summary).substring (1) + ".";

    if (juce::String (command.description).isNotEmpty())
        about << " " << command.description;

    text << "\n"
         << wrapped (about, 0, 0) << "\n";
    juce::String lines;

    // Unlike the whole help, this lists --help too, and repeats in full what other commands share.
    for (const auto& option : options())
        if (takes (option, command.name))
            lines << optionLine (option);

    // --version takes no options and so gets no heading.
    if (lines.isNotEmpty())
        text << "\nOptions:\n"
             << lines;

    // Drops the newline of the last line, so this ends without one, as the whole help does.
    return text.trimEnd();
}

// The ids are joined with spaces inside a double-quoted shell string and split again by compgen,
// so each must be a single word without characters the shell expands there.
juce::String bashCompletion (const juce::StringArray& parameterIds)
{
    juce::StringArray commandNames, cases;

    for (const auto& command : commands())
    {
        commandNames.add (command.name);

        juce::StringArray optionNames;

        for (const auto& option : options())
            if (takes (option, command.name))
                optionNames.add (option.name);

        // A command without options gets no case, and the script's options variable then keeps its
        // empty start value.
        if (! optionNames.isEmpty())
            cases.add ("        " + juce::String (command.name) + ") options=\"" + optionNames.joinIntoString (" ") + "\" ;;");
    }

    // What follows an option that takes a value.
    juce::StringArray valueCases;

    // These cases look at the previous word alone, not at the command, so an option's name must
    // mean the same kind of value wherever it is taken.
    for (const auto& option : options())
    {
        juce::String action;

        // A new kind needs a case here. With action left empty the line would read "--name) ;
        // return ;;", which bash cannot parse.
        switch (option.kind)
        {
            // Continues the loop, not the switch: no case is written, so after a switch the script
            // goes on to offer options or files.
            case ValueKind::none: continue;
            // The "filenames" option makes readline treat the results as paths, adding a slash to
            // folders. The "--" before $cur keeps a word that starts with "-" from being read as
            // an option of compgen.
            case ValueKind::file: action = "compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\"))"; break;
            case ValueKind::folder: action = "compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\"))"; break;
            // "-S =" appends the equals sign to the id and nospace holds back the usual space, so
            // the value can be typed directly after it.
            case ValueKind::parameter: action = "compopt -o nospace; COMPREPLY=($(compgen -W \"$parameters\" -S = -- \"$cur\"))"; break;
            // With no words listed, as for --block, compgen finds nothing and no suggestion
            // appears.
            case ValueKind::word: action = "COMPREPLY=($(compgen -W \"" + option.words.joinIntoString (" ") + "\" -- \"$cur\"))"; break;
        }

        valueCases.add ("        " + juce::String (option.name) + ") " + action + "; return ;;");
    }

    // The order of the script's steps matters. Word 1 is the command; later, an option awaiting
    // its value wins over all else, which is why each value case returns. Then help and completion
    // take their one argument at word 2, and return at later words with nothing to offer. What
    // remains is an option when the word starts with "-", otherwise a file name.
    return "# bash completion for tarvelo-cli, printed by `tarvelo-cli completion bash`\n"
           "_tarvelo_cli() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local parameters=\""
           + parameterIds.joinIntoString (" ")
           + "\"\n"
             "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
             "        COMPREPLY=($(compgen -W \""
           + commandNames.joinIntoString (" ")
           + "\" -- \"$cur\"))\n"
             "        return\n"
             "    fi\n"
             "    case $previous in\n"
           + valueCases.joinIntoString ("\n")
           + "\n"
             "    esac\n"
             "    local options=\"\"\n"
             "    case ${COMP_WORDS[1]} in\n"
           + cases.joinIntoString ("\n")
           + "\n"
             "    esac\n"
             "    case ${COMP_WORDS[1]} in\n"
             "        help) [ \"$COMP_CWORD\" -eq 2 ] && COMPREPLY=($(compgen -W \""
           + commandNames.joinIntoString (" ")
           + "\" -- \"$cur\")); return ;;\n"
             "        completion) [ \"$COMP_CWORD\" -eq 2 ] && COMPREPLY=($(compgen -W \"bash\" -- \"$cur\")); return ;;\n"
             "    esac\n"
             "    if [[ $cur == -* ]]; then\n"
             "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
             "    else\n"
             "        compopt -o filenames\n"
             "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
             "    fi\n"
             "}\n"
             "complete -F _tarvelo_cli tarvelo-cli\n";
}
} // namespace CommandSyntax
