#pragma once

// A page, panel or dialog that asks the loudspeakers, the adapter or the
// cloud, behind the window, for part of what it shows (a switch's position,
// a firmware check, whether a newer version is out) and shows each answer
// when it comes. Until then the page is not yet what it will show:
// whoever looks at it whole (a test, a picture of it) looks once every
// question it asked has been answered or dropped.
class AskingPage
{
public:
    virtual ~AskingPage() = default;
    // Questions asked and not yet answered.
    virtual int GetUnansweredQuestions() const = 0;
};
