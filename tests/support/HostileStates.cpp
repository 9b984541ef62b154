/*
 * Builds a list of saved states that a reader has to refuse, each with the size a host would claim
 * for it. Most start as XML text that binaryState wraps in the header JUCE uses, so the reader
 * gets past the wrapper and meets the flaw in the text; some of these are then damaged byte by
 * byte. Others are random bytes or are cut from a good state the caller passes in.
 */
#include "support/HostileStates.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace HostileStates
{
juce::MemoryBlock binaryState (const juce::String& xmlText)
{
    // Same layout as AudioProcessor::copyXmlToBinary: a 4-byte mark, a 4-byte length, the text and
    // a closing zero. The length leaves out that zero, so "<a/>" gives a length of 4 and a block
    // of 13 bytes.
    juce::MemoryBlock block;
    const auto text = xmlText.toRawUTF8();
    const auto length = static_cast<juce::uint32> (std::strlen (text));
    block.append ("VC2!", 4);
    block.append (&length, sizeof (length));
    block.append (text, length + 1);
    return block;
}

std::vector<Case> all (const juce::MemoryBlock& good)
{
    std::vector<Case> cases;
    // For cases whose claimed size is the true one; the empty block and the null pointer are put
    // in by hand below.
    const auto add = [&cases] (const char* what, const juce::MemoryBlock& bytes) {
        cases.push_back ({ what, bytes, static_cast<int> (bytes.getSize()), false });
    };

    // JUCE itself writes this one, so the wrapper and the XML are sound and only the root's name
    // is foreign.
    juce::MemoryBlock foreignRoot;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHING_ELSE"), foreignRoot);

    juce::MemoryBlock randomBytes (4096);
    // The fixed seed gives the same bytes on each run. The fills below share this generator, so
    // changing their order or sizes changes the later bytes.
    juce::Random random (1234);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    // As much as a host might hand back from a corrupted project.
    juce::MemoryBlock threeMebibytes (3 * 1024 * 1024);
    random.fillBitsRandomly (threeMebibytes.getData(), threeMebibytes.getSize());

    juce::MemoryBlock validHeaderRandomBody (good);
    // Keeps the 8 header bytes and randomises the rest. good must be longer than 8 bytes, as the
    // subtraction is unsigned.
    random.fillBitsRandomly (static_cast<char*> (validHeaderRandomBody.getData()) + 8, validHeaderRandomBody.getSize() - 8);

    // The root's name is compared case and all.
    const auto lowerCaseRoot = binaryState ("<parameters uiZoomPct=\"75\"><PARAM id=\"clipLevel\" value=\"-1.0\"/></parameters>");

    // Opening and closing tags balance, so the depth of 200000 elements is the only trouble: a
    // parser that calls itself for each level uses up the stack.
    const auto deeplyNested = binaryState ("<PARAMETERS>" + juce::String::repeatedString ("<a>", 200000)
                                           + juce::String::repeatedString ("</a>", 200000) + "</PARAMETERS>");

    // The XML parser never returns from a processing instruction followed by
    // text inside an element.
    const auto innerInstruction = binaryState ("<?xml version=\"1.0\"?><PARAMETERS>"
                                               "<PARAM id=\"clipLevel\" value=\"-1.0\"/><?x?>text</PARAMETERS>");

    // The parser reads past the end of text that ends in a broken UTF-8
    // sequence: a byte no sequence starts with, or lead bytes without their
    // continuation bytes.
    auto brokenText = binaryState ("<PARAMETERS><PARAM id=\"clipLevel\" value=\"-1.0\"/></PARAMETERS>");
    // The last byte is the closing zero, so size - 2 is the text's final character, the ">".
    static_cast<char*> (brokenText.getData())[brokenText.getSize() - 2] = '\xff';
    auto missingContinuation = binaryState ("<PARAMETERS><PARAM id=\"clipLevel\" value=\"-1.0\"/></PARAMETERS"
                                            + juce::String::repeatedString ("#", 30) + ">");
    // From the end backwards come the zero, the ">" and the 30 "#", so the run starts at size -
    // 32. Overwriting in place keeps the header's length right.
    std::memset (static_cast<char*> (missingContinuation.getData()) + missingContinuation.getSize() - 32, 0xc5, 30);

    // A document type declaration can define an entity through itself; the
    // parser expands it until the stack runs out.
    const auto selfReferentialEntity = binaryState ("<!DOCTYPE PARAMETERS [<!ENTITY a \"x&a;\">]><PARAMETERS v=\"&a;\"/>");

    // "/>" inside attribute values is no end of an element.
    const auto slashesInValues = binaryState ("<PARAMETERS>" + juce::String::repeatedString ("<a v=\"/>\">", 40000)
                                              + juce::String::repeatedString ("</a>", 40000) + "</PARAMETERS>");

    const auto instructionBeforeRoot = binaryState ("<?xml version=\"1.0\"?><?foo bar?>"
                                                    "<PARAMETERS><PARAM id=\"clipLevel\" value=\"-10.0\"/></PARAMETERS>");

    // One Latin-1 byte (e acute) where UTF-8 belongs.
    auto latin1Value = binaryState ("<PARAMETERS><PARAM id=\"clipLevel\" value=\"-10.0\" note=\"caf#\"/></PARAMETERS>");
    *static_cast<char*> (std::memchr (latin1Value.getData(), '#', latin1Value.getSize())) = '\xe9';

    // The "#" marks the byte to replace. The search starts at the header, so the length must not
    // contain the byte value of "#", 35; here it is 52.
    auto rawControlCharacter = binaryState ("<PARAMETERS><PARAM id=\"x\" value=\"a#b\"/></PARAMETERS>");
    *static_cast<char*> (std::memchr (rawControlCharacter.getData(), '#', rawControlCharacter.getSize())) = '\x01';

    const auto undefinedEntity = binaryState ("<PARAMETERS><PARAM id=\"x\" value=\"&foo;\"/></PARAMETERS>");
    const auto controlReference = binaryState ("<PARAMETERS><PARAM id=\"x\" value=\"&#1;\"/></PARAMETERS>");
    // 55296 is 0xD800, the first surrogate, which is no character of its own in XML.
    const auto surrogateReference = binaryState ("<PARAMETERS><PARAM id=\"x\" value=\"&#55296;\"/></PARAMETERS>");
    const auto twoRoots = binaryState ("<PARAMETERS/><PARAMETERS/>");
    // The comment's filler alone is 1048576 bytes, so the text as a whole is longer than 1 MiB
    // although it is well-formed.
    const auto overLimit = binaryState ("<PARAMETERS><!--" + juce::String::repeatedString ("x", 1 << 20)
                                        + "--><PARAM id=\"clipLevel\" value=\"-10.0\"/></PARAMETERS>");

    add ("entity defined through itself", selfReferentialEntity);
    add ("\"/>\" in attribute values", slashesInValues);
    add ("processing instruction before the root", instructionBeforeRoot);
    add ("Latin-1 byte in a value", latin1Value);
    add ("raw control character", rawControlCharacter);
    add ("undefined entity", undefinedEntity);
    add ("reference to a control character", controlReference);
    add ("reference to a surrogate", surrogateReference);
    add ("two roots", twoRoots);
    add ("over the size limit", overLimit);
    add ("wrong root", foreignRoot);
    add ("root in lower case", lowerCaseRoot);
    add ("random bytes", randomBytes);
    add ("3 MiB of random bytes", threeMebibytes);
    add ("deeply nested", deeplyNested);
    add ("processing instruction inside", innerInstruction);
    add ("broken UTF-8 at the end", brokenText);
    add ("UTF-8 lead bytes without continuation", missingContinuation);
    add ("garbled body", validHeaderRandomBody);
    cases.push_back ({ "empty block", {}, 0, false });
    // data() gives a null pointer here while the size still claims 100 bytes.
    cases.push_back ({ "null pointer", {}, 100, true });
    // The header survives and still states the full length: of a 209-byte state with 200 bytes of
    // text, 104 bytes remain, 96 of them text.
    add ("truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2));
    add ("header only", juce::MemoryBlock (good.getData(), 8));
    return cases;
}
} // namespace HostileStates
