# Fails when a layer of the core includes a layer above it, or Qt: board/ knows wires and
# ports only, chips/ knows no simulation, links/ (the factory of every link) sits on top,
# settings/ knows no front end, and none of them (nor the command line in cli/) knows Qt or
# the tests.
# Run as: cmake -DSOURCE_DIR=<project> -P layering.cmake
set(forbidden_board "chips/|sim/|links/|settings/|cli/|app/|dialogs/|support/")
set(forbidden_chips "sim/|links/|settings/|cli/|app/|dialogs/|support/")
set(forbidden_sim "links/|settings/|cli/|app/|dialogs/|support/")
set(forbidden_links "settings/|cli/|app/|dialogs/|support/")
set(forbidden_settings "cli/|app/|dialogs/|support/")
set(forbidden_cli "app/|support/")
set(faults "")
foreach(layer board chips sim links settings cli)
  # Subfolders too: board/hardware belongs to the board layer.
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
