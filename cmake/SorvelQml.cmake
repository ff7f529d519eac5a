# The program's views are QML modules, one per library that shows something, linked statically
# without a plugin and placed under qrc:/qt/qml (the engines add that import path; Qt 6.4 does
# not have it by default).
#
# sorvel_add_qml_module(target URI uri QML_FILES … [SINGLETONS …] [DEPENDENCIES …])
# The files keep their folder in the source tree and sit at the module's root in the resources.
# SINGLETONS are those of QML_FILES that are singletons. Every module is linted by the test
# qmllint.<target> (tests/CMakeLists.txt), which reads the arguments written here.
function(sorvel_add_qml_module target)
    cmake_parse_arguments(M "" "URI" "QML_FILES;SINGLETONS;DEPENDENCIES" ${ARGN})
    foreach(file IN LISTS M_QML_FILES)
        get_filename_component(name ${file} NAME)
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
    endforeach()
    if(M_SINGLETONS)
        set_source_files_properties(${M_SINGLETONS} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
    qt_add_qml_module(${target}
        URI ${M_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt/qml
        NO_PLUGIN
        QML_FILES ${M_QML_FILES}
        DEPENDENCIES ${M_DEPENDENCIES}
    )

    # The lint's arguments, one a line, as Qt's own <target>_qmllint target passes them: the
    # files are found through the module's resources, so that the module's qmldir and the
    # generated descriptions of its C++ types resolve.
    set(files)
    foreach(file IN LISTS M_QML_FILES)
        get_filename_component(absolute ${file} ABSOLUTE)
        string(APPEND files "${absolute}\n")
    endforeach()
    set(resources "$<TARGET_PROPERTY:${target},_qt_generated_qrc_files>")
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/qmllint/${target}.args CONTENT
"--bare
-I
${QT_QML_OUTPUT_DIRECTORY}
-I
${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}
$<$<BOOL:${resources}>:--resource\n$<JOIN:${resources},\n--resource\n>\n>${files}")
    set_property(GLOBAL APPEND PROPERTY SORVEL_QML_MODULES ${target})
endfunction()
