#pragma once

#include "platform/Clock.h"
#include "platform/Timers.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class ClipListModel;

// Keeps the ages of the rendered rows ("3분 전") true while the panel is shown: every second
// it asks whether any row's words may have changed since they were last worded, and only then
// has the columns word them again. Words no age itself (ClipListModel does) and shows or hides
// nothing; it stops by itself at the first tick that finds the panel hidden. Main thread only.
class RowAges {
public:
    // shown says whether the panel is on the screen; the models outlive this object.
    RowAges(platform::Timers& timers, platform::Clock& clock, std::initializer_list<ClipListModel*> models,
            std::function<bool()> shown);

    // The panel has just opened, its rows worded now: from here on the ages move.
    void start();

    // Whether the words of an entry dated date, worded at worded, may read otherwise at now. An
    // age is worded in seconds under a minute and in minutes or coarser units beyond, so its
    // words change every second below a minute and otherwise only when it enters another minute.
    static bool wordsMayChange(double now, double worded, double date);

private:
    void tick();

    platform::Timers& m_timers;
    platform::Clock& m_clock;
    std::vector<ClipListModel*> m_models;
    std::function<bool()> m_shown;
    std::unique_ptr<platform::Timer> m_timer;
    double m_worded { 0 };
};
