/*
 * Opens a system library with dlopen and looks up its functions, turning each failure into a
 * PortError that names the package to install.
 */
#include "links/hardware/SharedLibrary.h"

#include "board/PortError.h"

#include <dlfcn.h>

#include <utility>

namespace {

// What the loader said, for the end of a message; empty when it said nothing.
std::string loaderText()
{
    // dlerror clears its message as it returns it, so it is called once and the result kept.
    const char* text = ::dlerror();
    return text ? std::string(" (") + text + ")" : std::string();
}

} // namespace

SharedLibrary::SharedLibrary(std::string soname, std::string link, std::string package)
    : soname_(std::move(soname)), link_(std::move(link)), package_(std::move(package))
{
    // RTLD_NOW resolves the library's undefined symbols here, so an incomplete installation fails
    // now and not in the middle of a later call.
    handle_ = ::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw PortError(link_ + " needs the library " + soname_ + ", which can't be loaded" +
                        loaderText() + ". Install Debian's package " + package_ +
                        " (\"sudo apt install " + package_ + "\"), then try again.");
}

// Older loader errors are cleared first, so that the message tells of this lookup. A null result
// raises, so bind never stores a null pointer.
void* SharedLibrary::symbol(const char* name) const
{
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    if (!found)
        throw PortError(link_ + " needs the function " + name + " of the library " + soname_ +
                        ", which this copy of it lacks" + loaderText() +
                        ". Install Debian's package " + package_ +
                        " of the version this program was built for, then try again.");
    return found;
}
