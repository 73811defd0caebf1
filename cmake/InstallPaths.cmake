# Runs first when installing, for every component. A /usr prefix is a system tree, or a
# package's: its settings live in /etc and its files are found under /usr once installed.
# Any other prefix keeps both inside it. Decided here rather than when configuring, since
# the packages are made with the prefix /usr whatever prefix the build was configured with.
if(CMAKE_INSTALL_PREFIX MATCHES "/usr/?$")
  set(NORVALE_INSTALLED_PREFIX /usr)
  set(NORVALE_ETC_FROM_PREFIX "../etc")
  set(NORVALE_INSTALLED_SYSCONFDIR /etc)
else()
  set(NORVALE_INSTALLED_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(NORVALE_ETC_FROM_PREFIX "etc")
  set(NORVALE_INSTALLED_SYSCONFDIR ${CMAKE_INSTALL_PREFIX}/etc)
endif()
