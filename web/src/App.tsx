import { BrowserRouter } from 'react-router-dom';
import { AppLayout } from './AppLayout';

export function App() {
  return (
    <BrowserRouter>
      <AppLayout />
    </BrowserRouter>
  );
}
