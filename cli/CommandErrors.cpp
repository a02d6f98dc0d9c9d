/*
 * Turns the exceptions that end a command's run into one message line and an exit status, so that
 * Cli::run handles a RunStatus and needs none of the error types.
 */
#include "cli/CommandErrors.h"

#include "board/PortError.h"
#include "capture/VcdCapture.h"
#include "capture/VcdReader.h"
#include "cli/Cli.h"
#include "cli/Context.h"
#include "settings/RegisterFile.h"
#include "settings/SettingError.h"
#include "settings/SettingsFile.h"

#include <ostream>

namespace Cli {

RunStatus runReportingErrors(std::ostream& err, const std::function<int()>& run)
{
    using Settings::SettingError;
    using Settings::SettingsFileError;
    // An exception of a type not caught below passes on to the caller.
    try {
        // A nonzero status returned here is no failure in this sense: Cli::run still flushes and
        // checks standard output after it, which it skips when failed is true.
        return {run(), false};
    } catch (const SettingError& error) {
        err << programName << ": " << error.what() << std::endl;
        // checkVerbosity's clash of --verbose and --quiet is Kind::Usage and gives 2; a number
        // below wholeNumber's least is Kind::Value and gives 3.
        return {error.kind == SettingError::Kind::Usage ? exitUsage : exitValue, true};
    } catch (const SettingsFileError& error) {
        err << programName << ": " << error.what() << std::endl;
        return {exitPortOrFile, true};
    } catch (const VcdReader::CaptureReadError& error) {
        err << programName << ": " << error.what() << std::endl;
        return {exitPortOrFile, true};
    } catch (const RegisterFile::RegisterFileError& error) {
        // writeTextFile raises this too, whatever text file it fails to write.
        err << programName << ": " << error.what() << std::endl;
        return {exitPortOrFile, true};
    } catch (const CaptureError& error) {
        err << programName << ": " << error.what() << std::endl;
        return {exitPortOrFile, true};
    } catch (const PortError& error) {
        err << programName << ": " << error.what() << std::endl;
        return {exitPortOrFile, true};
    } catch (const OutputError& error) {
        err << programName << ": " << error.what() << std::endl;
        return {exitPortOrFile, true};
    }
}

} // namespace Cli
