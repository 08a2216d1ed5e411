probe.onLoad(async function (step) {
  if (step === 0) {
    await probe.waitFor(function () { return document.querySelector('.ant-menu-item-selected'); });
    await __probe.report({
      name: 'frame',
      path: location.pathname,
      logo: probe.text('.app-logo')[0],
      items: probe.text('.ant-menu-item'),
      selected: probe.text('.ant-menu-item-selected'),
      title: document.title,
    });
    // A reload at a route is served the index page and shows that route.
    history.pushState({}, '', '/tasks');
    location.reload();
    return;
  }
  await probe.waitFor(function () { return document.querySelector('.ant-menu-item-selected'); });
  await probe.waitFor(function () { return probe.text('h3').length; });
  await __probe.report({
    name: 'reloaded',
    path: location.pathname,
    selected: probe.text('.ant-menu-item-selected'),
    heading: probe.text('h3')[0],
  });
  // Collapse the side panel: the logo shrinks to its letter.
  document.querySelector('.ant-layout-sider-trigger').click();
  await probe.waitFor(function () {
    return probe.text('.app-logo')[0] === 'P' && document.querySelector('.app-sider').getBoundingClientRect().width === 80;
  });
  // The width once the panel's motion has ended and its box keeps still.
  await probe.still(document.querySelector('.app-sider'));
  await __probe.report({ name: 'collapsed', logo: probe.text('.app-logo')[0],
    width: document.querySelector('.app-sider').getBoundingClientRect().width });
});
