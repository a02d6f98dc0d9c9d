/*
 * Declares the options of the serve command on a CLI11 command, bound to the fields of Options.
 * CLI11 writes into those fields while it parses, so the object must live until parsing is done.
 * The defaults in the help are the values the fields have when addOptions is called.
 */
#include "server/ServeOptions.h"

#include <CLI/CLI.hpp>

namespace Serve {

void addOptions(CLI::App& command, Options& options)
{
    CLI::App* serve = &command;
    serve
        ->add_option("--listen", options.listen,
                     "the address and port to listen on; beyond loopback only with --allow")
        ->type_name("ADDRESS:PORT")
        ->capture_default_str()
        ->group("The server");
    // Repeated uses add up in the vector in their order; the form NAME=FILE is checked only in
    // run().
    serve
        ->add_option("--board", options.boards,
                     "a board by its name, set up by a settings file (chip, fields, link, "
                     "port, pause; options given beside it override its values); repeatable. "
                     "Without it, one board named 'board' from the options")
        ->type_name("NAME=SETTINGS_FILE")
        ->group("The server");
    serve
        ->add_option("--allow", options.allow,
                     "serve clients of this network too, beside this computer's; repeatable")
        ->type_name("ADDRESS/PREFIX")
        ->group("The server");
    serve->add_option("--max-clients", options.maxClients, "the most clients served at once")
        ->type_name("N")
        ->capture_default_str()
        ->group("The server");
    serve
        ->add_option("--idle-timeout", options.idleSeconds,
                     "disconnect a client that sends nothing for this long")
        ->type_name("SECONDS")
        ->capture_default_str()
        ->group("The server");
}

} // namespace Serve
