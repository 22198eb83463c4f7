#pragma once
// The wait dialog of the exchanges, as the model drives it: a step is a text with a
// bar range 0..upper and a position; positions then move within the step.
#include <string>

class IProgressSink {
public:
    virtual ~IProgressSink() = default;
    virtual void SetStep(const std::string& text, int position, int upper) = 0;
    virtual void SetPos(int position) = 0;
};
