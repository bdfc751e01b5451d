#pragma once
// The picture input line of the project-code dialog: an input line that shows
// a picture template (agents/meter/picture.h) and lets the user fill only its
// placeholders, each with a character of its class.
#include "platform/tv/tv.h"

class TPicInputLine : public TInputLine {
public:
    // The input line gets room for aMaxLen - 1 characters and the template's
    // initial text; templ is rewritten in place into the mask and must live as
    // long as the line. The cursor starts on the first placeholder.
    TPicInputLine(const TRect& bounds, int aMaxLen, char* templ);
    ~TPicInputLine() override;

    // cmCancel and cmValid as the input line answers them; any other command
    // only when every position of the mask is matched by the text.
    bool valid(uint16_t command) override;
    // Only while selected, only keys: the cursor keys, Ins (overwrite on and
    // off), Del, Ctrl-Y (empties the text) and characters of the mask's class
    // at the cursor, typed over the text in the overwrite state; any other
    // printable character rings the bell. Other control keys are left alone.
    void handleEvent(TEvent& event) override;
    // Becoming selected or unselected (or active or not while selected)
    // clears the selection, keeps the cursor where it stands and switches the
    // overwrite state on.
    void setState(uint16_t aState, bool enable) override;

    const char* streamableName() const override { return name; }
    static const char* const name;
    static TStreamable* build();

    // The caller's template buffer holding the mask; nullptr for a line read
    // from a stream, which behaves as a plain input line.
    char* mask = nullptr;

protected:
    explicit TPicInputLine(StreamableInit) : TInputLine(streamableInit) {}
    // The mask is not streamed.
    void write(opstream& os) const override;
    void* read(ipstream& is) override;
};
