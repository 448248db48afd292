// The --help text of camera-host.
#include "command_line.h"
#include "module_catalog.h"
#include "tool_common/exit_status.h"

namespace camera_host {
namespace {

// "    imx586  frameLengthLinesAddress, ..." for every module with exposure registers.
std::string moduleAddressList() {
  // Built fresh from knownModules on each call, so the list follows the catalog the tool runs
  // with.
  std::string text;
  for (const ModuleInfo& module : knownModules()) {
    // A module with no exposure register addresses gets no line at all.
    if (module.registerAddresses.empty()) continue;
    // The prefix is four spaces, the name and one space. Each key then adds its own leading space,
    // so for a six-letter name such as imx586 each key is preceded by 12 characters.
    std::string line = "    " + std::string(module.name) + " ";
    for (std::size_t i = 0; i < module.registerAddresses.size(); ++i) {
      const std::string key(module.registerAddresses[i]);
      // Wraps before a key would pass 96 characters; the 2 counts the key's leading space and a
      // possible comma. Example: a line of 80 characters takes a key of 14 (80 + 14 + 2 = 96) but
      // wraps before one of 15.
      if (line.size() + key.size() + 2 > 96) {
        text += line + "\n";
        // Continuation lines start with 11 spaces, the prefix length for a six-letter name, so the
        // keys of modules such as imx586 line up under the first key.
        line = "           ";
      }
      // Every key but the last gets a trailing comma. The comma goes in with its key, before the
      // next key's wrap check, so a wrapped line still ends with one.
      line += " " + key + (i + 1 < module.registerAddresses.size() ? "," : "");
    }
    // The last line of each module is appended here, so each module's entry, wrapped or not, ends
    // with a newline.
    text += line + "\n";
  }
  return text;
}

}  // namespace

// Returned on its own and also embedded in helpText, so the usage block reads the same in both
// places.
std::string usageText() {
  // The raw string starts right after the parenthesis, so the text begins with USAGE and no blank
  // line. It ends with a newline before the closing delimiter.
  return R"(USAGE
  camera-host --help | --version
  camera-host list
  camera-host expose MODULE --gain G [--lines N] [--mode M] [--frame-length N]
                     [--second-gain G --second-lines N [--third-gain G --third-lines N]]
                     [--max-analog-gain G] [--map FILE]
  camera-host sweep MODULE [--from G] [--to G] [--step S] [exposure options of expose]
  camera-host stats MODULE FILE
  camera-host stats MODULE --write-example FILE
  camera-host white-balance MODULE FIRST SECOND THIRD
  camera-host map MODULE [--map FILE]
)";
}

// Pieces are joined in reading order: introduction, usage, then commands and options with
// defaultPluginDir as the stated default. Next comes the address list inside the map section, then
// the exit-status section and examples. The two texts given to tools::exitStatusHelp describe, in
// order, causes of a library failure and of bad input, matching kExitLibraryFailure and
// kExitBadInput.
std::string helpText(const std::string& defaultPluginDir) {
  // Each raw string keeps its line breaks literally. The usage text ends with a newline and the
  // next piece opens with one, leaving exactly one blank line before COMMANDS. The address list
  // also ends with a newline, so the indented Numbers paragraph starts on its own line. Limits and
  // defaults stated here are not computed by this text: 100000 sweep gains, 1 to 3600 seconds,
  // lines + 16. A change to them needs the matching change here.
  return R"(camera-host: drives the sensor plug-ins as a camera host does.

It loads libsensor_<module>.so from a directory with dlopen, finds GetSensorLibraryAPIs by
name, lets it fill a table of functions, and calls those functions with records of its own.
It links no plug-in.

)" + usageText() +
         R"(
COMMANDS
  list            Every libsensor_<name>.so in the plug-in directory and the operations its
                  table offers (a null slot means the library does not offer it).
  expose          One request: CalculateExposure, its codes carried into an
                  ExposureFillRequest, FillExposureSettings. Prints the codes and real gains,
                  the ISP digital gain, the total gain against the requested one, and the
                  register list (index, address, data, and where each entry came from:
                  pre-settings, generated, post-settings).
  sweep           Requests from --from to --to (default 1 to 32, step 0.5) and, per gain, the
                  split and the relative error of the achieved total gain; flags every place
                  where the achieved gain falls although the requested gain grows. At most
                  100000 gains, counted before the sweep runs, and a --step no finer than
                  single precision tells gains apart at --to.
  stats           Parses a 720-byte statistics block with StatsParse and prints the folded
                  histogram and the table. --write-example FILE writes a made-up block to try
                  (to a file: not to the standard output that carries the report).
  white-balance   The register list of FillAutoWhiteBalanceSettings for three gains.
  map             The register map in use, as JSON: a start for a map file of your own.

OPTIONS
  --plugin-dir DIR    where to look for the plug-ins (default: )" +
         defaultPluginDir + R"()
  --json              print the result as one JSON document instead of text; register
                      addresses and data are "0x" hex strings in every document
  --gain G            total gain to request (1.0 is unity)
  --lines N           exposure time of the first exposure in lines (default 1000)
  --mode M            sensor mode (default 0)
  --frame-length N    frame length in lines (default: lines + 16)
  --second-gain G, --second-lines N, --third-gain G, --third-lines N
                      second and third exposures; the fill request enables what is given
  --max-analog-gain G UpdateMaxAnalogGain(G) before the calls (IMX586)
  --map FILE          register map file to use instead of the one that ships for the module
  --call-timeout S    seconds a call into a plug-in may take, loading included (1 to 3600,
                      default 30); one that takes longer ends the run with exit status 1
                      naming the library and the entry point
  -h, --help          this text
  --version           the project version

  Options may stand before or after the command; an unknown one is refused by name. A value
  that starts with "-" and a letter is taken for an option: write --name=VALUE for it. No
  argument or value may be empty. --help wins over anything else on the command line, and
  --version over anything but --help; a command line without a command is refused with the
  usage on standard error.
  Requested total gains (--gain, --second-gain, --third-gain, --from, --to) and the
  analog-gain ceiling (--max-analog-gain) must be finite numbers above 0: a host never requests
  a gain, nor sets a ceiling, of 0 or below.

TOTAL GAIN
  reported    analogRealGain x digitalRealGain x ISPDigitalGain as CalculateExposure returns
              them (a real gain the library leaves unwritten counts as 1.0).
  achieved    the sensor gain that the generated register writes program, decoded with the
              module's gain encoding, times ISPDigitalGain: what the frame actually gets.
              Where a plug-in reports no real gain of its code, the decoding is the host's
              model alone and the report names it; where FillExposureSettings programs an
              analog code one below the one it was given, the report says so.
  error       (achieved - requested) / requested.

REGISTER MAP FILES (JSON)
  {
    "module": "imx219",
    "description": "free text",
    "frameLengthLinesAddress": "0x0160",
    "exposureAddress": "0x015A",
    "analogGainAddress": "0x0157",
    "digitalGainAddress": "0x0158",
    "preSettings":  [ { "address": "0x0104", "data": "0x01" } ],
    "postSettings": [ { "address": "0x0104", "data": "0x00" } ]
  }
  A map is complete: it names its module (and is refused for another) and gives every address
  that module's FillExposureSettings reads, and no other:
)" + moduleAddressList() +
         R"(  Numbers are JSON integers or "0x" hex strings; a decimal string ("202") or one with a
  leading zero ("0202") is refused as ambiguous. Each key may appear once per object. A map
  nests three levels at most (the map, a settings list, an entry), and a number beyond a
  double (1e999) is refused naming its key. The whole file is the map: a byte that JSON text
  does not hold (a NUL, a raw control character in a string) is refused where it stands.
  The settings lists are optional (absent: empty). A settings entry may also give "addressType"
  (default 2), "dataType" (default 1) and "auxWord" (default 0). Each list holds at most 10
  entries. A value must fit its register type: the map's addresses and the addresses of
  addressType 2 at most 0xFFFF, data of dataType 1 at most 0xFF. Statistics and register map files must be regular files.
  "preSettingsCount" / "postSettingsCount" (up to 20) pass a count other than the number of
  entries, to see how a library treats a count beyond the list's capacity.
  Shipped maps: imx586 (MIPI CCS: 0x0340, 0x0202, 0x0204, 0x020E; second exposure 0x0224,
  0x0216), imx219 (0x0160, 0x015A, 0x0157, 0x0158), ov2685 (0x380E, 0x3501, 0x350A).

LIBRARY OUTPUT
  What a library prints on standard output during a call (loading included) is captured and
  shown in its own section ("libraryOutput" in JSON); a sweep only counts it. A text report
  prints what is known before each call into a plug-in, so a plug-in that crashes leaves the
  report up to that call behind.

SEE ALSO
  camera-host map MODULE prints a complete map to start a map of your own from.

)" +
         tools::exitStatusHelp(
             "a plug-in did not load (one built for another processor is named as such, one "
             "cut short is refused before it is loaded), lacks GetSensorLibraryAPIs or the "
             "operation, reported failure or did not return from a call within --call-timeout; "
             "a file or standard output could not be written, or standard output was closed",
             "the command line (no command included), an unknown module, a register map or "
             "statistics file that is malformed, incomplete, nested too deep or not a regular "
             "file") +
         R"(
EXAMPLES
  camera-host list
  camera-host expose imx586 --gain 20 --lines 1000
  camera-host expose imx586 --gain 8 --lines 2000 --second-gain 2 --second-lines 500 --mode 3
  camera-host sweep imx219 --from 1 --to 16 --step 0.25
  camera-host stats imx586 --write-example /tmp/stats.bin
  camera-host stats imx586 /tmp/stats.bin
  camera-host white-balance imx586 1.5 1.0 2.0
  camera-host map ov2685 > my-ov2685.json
)";
}

}  // namespace camera_host
