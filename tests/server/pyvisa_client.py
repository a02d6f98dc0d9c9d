"""A real SCPI client against demoboard-cli serve: pyvisa with its pure-Python backend opens
TCPIP::127.0.0.1::PORT::SOCKET, asks *IDN?, sets a frequency, reads the words back and checks
them against demoboard-cli words for the same setting, runs the self-test and sets a
charge-pump current.

Run as: python3 pyvisa_client.py PATH/TO/demoboard-cli   (exit 77: pyvisa is not installed)
"""

import json
import re
import subprocess
import sys

try:
    import pyvisa
except ImportError as error:
    print(f"skipped: pyvisa can't be imported ({error}); "
          "install python3-pyvisa and python3-pyvisa-py (scripts/deps.sh)")
    sys.exit(77)

cli = sys.argv[1]
server = subprocess.Popen(
    [cli, "serve", "--listen", "127.0.0.1:0", "--chip", "adf4113", "--link", "virtual",
     "--pause-ms", "0"],
    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
try:
    banner = server.stdout.readline()
    found = re.search(r"127\.0\.0\.1:(\d+)", banner)
    assert found, f"the server said no port: {banner!r} {server.stderr.read()!r}"
    port = int(found.group(1))

    manager = pyvisa.ResourceManager("@py")
    board = manager.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                                  read_termination="\n", write_termination="\n", timeout=10000)
    identity = board.query("*IDN?").split(",")
    assert identity[:3] == ["demoboard", "adf4113", "board"], identity

    board.write("FREQ 760.2 MHZ")
    assert board.query("*OPC?") == "1"
    assert float(board.query("FREQ?")) == 760.2e6
    served = [int(word[2:], 16) for word in board.query("REGister:WORDs?").split(",")]

    words = json.loads(subprocess.run(
        [cli, "words", "--chip", "adf4113", "--output", "760.2", "--json"],
        check=True, capture_output=True, text=True).stdout)
    expected = [int(entry["hex"], 16) for entry in words["words"]]
    assert served == expected, f"served {served}, demoboard-cli words {expected}"

    assert board.query("SYST:ERR?") == '0,"No error"'
    assert board.query("*TST?") == "0", "the virtual board passes the wiring check"
    board.write("SETTing 'cp-current1',3")
    assert board.query("REGister:FIELd? 'Current setting 1'") == "3"
    board.write("FREQ 9 GHZ")
    assert board.query("SYST:ERR?").startswith("-222,"), "the error queue over pyvisa"
    board.close()
    manager.close()
finally:
    server.terminate()
    try:
        status = server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        raise
assert status == 0, f"the server ended with {status} on SIGTERM: {server.stderr.read()!r}"
print("pyvisa: *IDN?, FREQ, REGister:WORDs? as demoboard-cli words, *TST?, SETTing, "
      "SIGTERM ends it")
