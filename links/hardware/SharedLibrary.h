#pragma once

#include <string>

// A library of the system that a kind of link needs, loaded when such a link first uses it
// rather than when the program starts: a program that opens no such link (its --version, its
// words, a send on the parallel port) never loads it, and a computer without it runs every
// other link. The library is opened by the soname the program was built against and stays
// loaded for the rest of the process.
class SharedLibrary {
public:
    // soname: "libgpiod.so.2"; link: who needs it, as a message's subject ("The GPIO link");
    // package: the Debian package that holds it ("libgpiod2"). Raises PortError saying so when
    // the library can't be loaded.
    SharedLibrary(std::string soname, std::string link, std::string package);

    // Sets function to the library's function of that name (its type from the library's own
    // header). Raises PortError when the library has no such function.
    template <class Function>
    void bind(Function*& function, const char* name) const
    {
        // dlsym gives functions as object pointers; POSIX makes the cast back well defined.
        function = reinterpret_cast<Function*>(symbol(name));
    }

private:
    void* symbol(const char* name) const;

    std::string soname_;
    std::string link_;
    std::string package_;
    void* handle_ = nullptr;
};
