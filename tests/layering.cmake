# Fails when a layer of the core includes a layer above it, or Qt. From the bottom: convert/
# (the conversions) and files/ know nothing of ours; board/ knows wires and ports only; capture/
# records and reads the wires; chips/ knows no simulation; sim/ is the virtual board; links/
# (every link and their factory) sits above it; settings/ knows no front end; and none of them
# (nor the command line in cli/, nor its SCPI server in server/) knows Qt, the window or the
# tests.
# Run as: cmake -DSOURCE_DIR=<project> -P layering.cmake
set(above_app "cli/|app/|dialogs/|support/")
set(forbidden_convert "files/|board/|capture/|chips/|sim/|links/|settings/|${above_app}")
set(forbidden_files "convert/|board/|capture/|chips/|sim/|links/|settings/|${above_app}")
set(forbidden_board "files/|capture/|chips/|sim/|links/|settings/|${above_app}")
set(forbidden_capture "chips/|sim/|links/|settings/|${above_app}")
set(forbidden_chips "files/|capture/|sim/|links/|settings/|${above_app}")
set(forbidden_sim "files/|capture/|links/|settings/|${above_app}")
set(forbidden_links "settings/|${above_app}")
set(forbidden_settings "${above_app}")
set(forbidden_cli "app/|support/")
set(forbidden_server "app/|support/")
set(faults "")
foreach(layer convert files board capture chips sim links settings cli server)
  # Subfolders too: links/hardware belongs to the links layer.
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      if(line MATCHES "\"(${forbidden_${layer}})" OR line MATCHES "<Q[A-Za-z]*>|<Qt")
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        string(APPEND faults "  ${name}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "A core layer includes a layer above it, or Qt:\n${faults}")
endif()
