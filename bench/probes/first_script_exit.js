window.__TOVRIK__.invoke('__probe_exit');
