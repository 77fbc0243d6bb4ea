#pragma once

// The video analysis window. For now it carries the number used in the name of the next
// video-tracking run, which reading a workspace advances.
class CVideoAnlysisWindow
{
public:
    static int trackingRunCounter;
};
