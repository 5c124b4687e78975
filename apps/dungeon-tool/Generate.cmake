# generate and render: the generator, PNG output and the shipped templates' folder.
target_link_libraries(dungeon-tool PRIVATE generation platform_image_png)
target_compile_definitions(dungeon-tool PRIVATE DUNGEON_TOOL_ROOMS_DIR="${PROJECT_SOURCE_DIR}/assets/rooms")
