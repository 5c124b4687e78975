# generate and render: the generator, PNG output and the shipped templates,
# found at run time beside the executable (Engine::AssetsFolder).
target_link_libraries(dungeon-tool PRIVATE generation platform_image_png platform_core)
add_dependencies(dungeon-tool pups_assets)
