#pragma once

// What a reply saying "your token has expired" does to a logged-on user: the
// user is marked logged out first (so a second such reply, arriving while the
// box is open, does nothing) and then told in a modal box. Main thread only.
class CTokenExpiry
{
public:
    static bool userLoggedOn();
    // Returns once the user has closed the box.
    static void handle();
};
