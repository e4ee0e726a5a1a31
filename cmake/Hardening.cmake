# The build for use gets the protections Debian builds its own programs with (dpkg-buildflags):
# stack protection, checked string and memory calls, and a read-only relocation table bound at
# start. The builds for finding faults leave them out: the sanitizers check the same, and
# _FORTIFY_SOURCE gets in their way.
if(NOT TARDEX_SANITIZE AND NOT TARDEX_FUZZ)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # The checked calls need the optimiser; a Debug build goes without them.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
