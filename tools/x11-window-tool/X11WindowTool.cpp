// Finds a top-level X11 window by its exact title and either waits for it,
// prints its size, or asks it to close the way a window manager would
// (WM_DELETE_WINDOW), so tests can drive the standalone app like a user.
//
//   x11-window-tool wait TITLE SECONDS   exit 0 once a mapped window has TITLE
//   x11-window-tool size TITLE           print "WIDTH HEIGHT" of its content
//   x11-window-tool close TITLE          send it WM_DELETE_WINDOW

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// The whole name must match, case included. A window without a name never matches.
bool hasTitle (Display* display, Window window, const std::string& title)
{
    bool matches = false;
    XTextProperty property;

    if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
    {
        matches = title == reinterpret_cast<const char*> (property.value);
        // Xlib allocates the text and leaves it to the caller to free.
        XFree (property.value);
    }

    return matches;
}

// Searches the tree depth first and returns 0 when nothing matches. It goes below the root's
// direct children because many window managers put an application's window inside a frame of their
// own.
Window findWindow (Display* display, Window parent, const std::string& title)
{
    Window root = 0, parentOut = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, parent, &root, &parentOut, &children, &count) == 0)
        return 0;

    Window found = 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;

        // Only a viewable window counts, meaning that it and all its ancestors are mapped. A child
        // that fails the test is still searched, since a match may sit inside it.
        if (XGetWindowAttributes (display, children[i], &attributes) != 0
            && attributes.map_state == IsViewable && hasTitle (display, children[i], title))
            found = children[i];
        else
            found = findWindow (display, children[i], title);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

// Exit code 2 marks a wrong command line, apart from 1 for a missing display or window.
int usage()
{
    std::fprintf (stderr, "usage: x11-window-tool wait TITLE SECONDS | size TITLE | close TITLE\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    const std::string command = argv[1];
    const std::string title = argv[2];

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "x11-window-tool: cannot open the X display\n");
        return 1;
    }

    const Window root = DefaultRootWindow (display);
    // Starts as failure; each command sets 0 only when it has found its window.
    int result = 1;

    if (command == "wait" && argc == 4)
    {
        // The steady clock keeps the wait unaffected by changes to the system time. Text that is
        // not a number reads as 0, so the deadline has passed at once and no search is made.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (std::atof (argv[3]));

        while (std::chrono::steady_clock::now() < deadline)
        {
            if (findWindow (display, root, title) != 0)
            {
                result = 0;
                break;
            }

            // Pauses between searches so that waiting does not keep the processor and the X server
            // busy.
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        if (result != 0)
            std::fprintf (stderr, "x11-window-tool: no window titled '%s' appeared\n", title.c_str());
    }
    else if (command == "size" && argc == 3)
    {
        if (const auto window = findWindow (display, root, title))
        {
            XWindowAttributes attributes;
            XGetWindowAttributes (display, window, &attributes);
            // Width and height are the inside of the window, without its border.
            std::printf ("%d %d\n", attributes.width, attributes.height);
            result = 0;
        }
    }
    else if (command == "close" && argc == 3)
    {
        if (const auto window = findWindow (display, root, title))
        {
            XEvent event {};
            // A close request is a WM_PROTOCOLS client message: format 32 selects the long values,
            // the first naming the protocol and the second giving the time.
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            // With an empty event mask the server delivers the event to the client that created
            // the window.
            XSendEvent (display, window, False, NoEventMask, &event);
            XFlush (display);
            // Success means the request was sent; the tool does not wait for the window to close,
            // and the application may still ask its user or refuse.
            result = 0;
        }
    }
    else
    {
        XCloseDisplay (display);
        return usage();
    }

    // The wait command has already printed its own message by now.
    if (result != 0 && command != "wait")
        std::fprintf (stderr, "x11-window-tool: no window titled '%s'\n", title.c_str());

    XCloseDisplay (display);
    return result;
}
