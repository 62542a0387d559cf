// Hands the page's modules to the tests' scripts, which run outside the page's module graph.
import * as bridge from '../bridge.js';
import * as content from '../content.js';

window.__modules = { bridge, content };
